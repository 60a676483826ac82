// TweenControl for scripts: tweens of any value through a getter and a setter, of transforms and rect
// transforms, sequences, and killing or counting the tweens of a target.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

namespace korva::binding {

namespace {
template <class T>
TweenPtr to(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
  return Tweens::To<T>(std::move(get), std::move(set), end, duration);
}

// Two-component tweens reach scripts as their base.
TweenPtr to2(std::shared_ptr<Tweener<Vector2>> t) {
  return t;
}
}  // namespace

void wrap_TweenControl(State& s) {
  beginClass<TweenRunner>(s, "TweenControl")
      .function("To", &to<float>)
      .function("To", &to<Vector2>)
      .function("To", &Tweens::To<Vector3>)  // three-component vectors and colours keep their tweener type
      .function("To", &Tweens::To<Color>)
      .function("To", &to<Quaternion>)
      .function("ToDouble", &to<double>)
      .function("ToInt", &to<int>)
      .function("ToVector4", &to<Vector4>)
      .function("ToUInt", &to<unsigned>)
      .function("ToInt64", &to<int64_t>)
      .function("ToRect", &to<Rect>)
      .function("ToString", &to<std::string>)
      .function<&Tweens::MakeSequence>("Sequence")
      .function<&TweenRunner::Kill>("Kill", Defaults{false})
      .function<&TweenRunner::KillAll>("KillAll", Defaults{false})
      .function<&TweenRunner::count>("TweensOf")
      .function<&Tweens::Move>("Move")
      .function<&Tweens::LocalMove>("LocalMove")
      .function<&Tweens::Scale>("Scale")
      .function<&Tweens::Rotate>("Rotate", Defaults{RotateMode::Fast})
      .function<&Tweens::LocalRotate>("LocalRotate", Defaults{RotateMode::Fast})
      .function("AnchorPos",
                [](RectTransform* t, Vector2 v, float d) { return to2(Tweens::AnchorPos(t, v, d)); })
      .function("SizeDelta",
                [](RectTransform* t, Vector2 v, float d) { return to2(Tweens::SizeDelta(t, v, d)); });
}

}  // namespace korva::binding
