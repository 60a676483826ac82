// Tween for scripts: control of one tween, its settings as chained calls (t:SetEase(e):SetLoops(2)), and
// the loop, rotation and easing modes. Callbacks are Lua functions or TweenCallback handles.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/tween/Tweens.h"

namespace korva::binding {

// Registers three enumerations and then the Tween class for scripts. The Ease names come from
// easeName, while the loop and rotation modes are spelled out one by one. On the class, settings
// and callbacks are bound with chain so that calls can follow one another, and control and queries
// are bound with method.
void wrap_Tween(State& s) {
  auto e = beginEnum<Ease>(s, "Ease");
  // Walks the enumerators by integer value with both ends included, so Ease must stay contiguous
  // from Linear to InOutBounce. An enumerator placed after InOutBounce would not reach scripts.
  for (int i = int(Ease::Linear); i <= int(Ease::InOutBounce); ++i) e.value(easeName(Ease(i)), Ease(i));
  beginEnum<LoopType>(s, "LoopType")
      .value("Restart", LoopType::Restart)
      .value("Yoyo", LoopType::Yoyo)
      .value("Incremental", LoopType::Incremental);
  beginEnum<RotateMode>(s, "RotateMode")
      .value("Fast", RotateMode::Fast)
      .value("FastBeyond360", RotateMode::FastBeyond360);
  // Defaults fills the last argument: SetLoops(2) restarts on each loop.
  beginClass<Tween>(s, "Tween")
      .chain<&Tween::SetEase>("SetEase")
      .chain<&Tween::SetLoops>("SetLoops", Defaults{LoopType::Restart})
      .chain<&Tween::SetDelay>("SetDelay")
      .chain<&Tween::SetUpdate>("SetUpdate")
      .chain<&Tween::SetTarget>("SetTarget")
      .chain<&Tween::SetRelative>("SetRelative", Defaults{true})
      .chain<&Tween::OnUpdate>("OnUpdate")
      .chain<&Tween::OnStepComplete>("OnStepComplete")
      .chain<&Tween::OnComplete>("OnComplete")
      .chain<&Tween::OnKill>("OnKill")
      .method<&Tween::Kill>("Kill", Defaults{false})
      .method<&Tween::Complete>("Complete")
      .method<&Tween::Pause>("Pause")
      .method<&Tween::Play>("Play")
      .method<&Tween::Restart>("Restart")
      .method<&Tween::Goto>("Goto")
      .method<&Tween::IsActive>("IsActive")
      .method<&Tween::IsPlaying>("IsPlaying")
      .method<&Tween::IsComplete>("IsComplete")
      .method<&Tween::Duration>("Duration", Defaults{true})
      .method<&Tween::Elapsed>("Elapsed", Defaults{true})
      .method<&Tween::CompletedLoops>("CompletedLoops")
      .method<&Tween::Delay>("Delay");
}

}  // namespace korva::binding
