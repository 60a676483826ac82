// The tweening package for scripts: tween control, tweeners (with the three-component vector and colour
// specialisations), sequences, and the loop, rotation and easing modes. Getters, setters and callbacks
// are Lua functions or handles of the callback kinds registered here.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

namespace korva::binding {

namespace {
using Fn = std::function<void()>;

// Chained calls hand the same tween back, so scripts can write t:SetEase(e):SetLoops(2); the handle's
// own shared pointer is taken as self for that.
using SequencePtr = std::shared_ptr<Sequence>;

// Exposes the tween engine to scripts: tweens start in the static functions of TweenControl, and
// the handle that comes back is configured by chained methods. wrap_Tween registers the enums
// first, then the Tween base, the tweener and Sequence classes derived from it, TweenControl, and
// last the callback kinds. The chaining lambdas take the handle's shared pointer and return it, so
// a chain works on one tween throughout. The template below passes a getter and setter pair on to
// Tweens::To and returns the result as a TweenPtr, which lets most value types be registered by
// function address.
template <class T>
TweenPtr to(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
  return Tweens::To<T>(std::move(get), std::move(set), end, duration);
}

// Registers the three enums that the tween methods take as arguments, so wrap_Tween calls it
// before it registers any class.
void easeModes(State& s) {
  auto e = beginEnum<Ease>(s, "Ease");
  // Walks the enum by its integer values, which needs the members from Linear to InOutBounce to be
  // contiguous and easeName to know each of them. A mode declared outside that range would not
  // reach scripts.
  for (int i = int(Ease::Linear); i <= int(Ease::InOutBounce); ++i) e.value(easeName(Ease(i)), Ease(i));
  beginEnum<LoopType>(s, "LoopType")
      .value("Restart", LoopType::Restart)
      .value("Yoyo", LoopType::Yoyo)
      .value("Incremental", LoopType::Incremental);
  beginEnum<RotateMode>(s, "RotateMode")
      .value("Fast", RotateMode::Fast)
      .value("FastBeyond360", RotateMode::FastBeyond360);
}

// Two-component tweens reach scripts as their base.
TweenPtr to2(std::shared_ptr<Tweener<Vector2>> t) {
  // The conversion to the base pointer shares ownership with the original, so the tween lives on
  // through the returned handle.
  return t;
}

// Registers one tweener specialisation under its own script name, with start and end values typed
// as T. Both methods return the pointer to Tweener<T> and not a TweenPtr, so ChangeStartValue and
// ChangeEndValue can follow each other in a chain.
template <class T>
void valueTweener(State& s, std::string_view name) {
  beginClass<Tweener<T>, Tween>(s, name)
      .method("ChangeStartValue", [](std::shared_ptr<Tweener<T>> t, T v) {
        t->ChangeStartValue(v);
        return t;
      })
      .method("ChangeEndValue", [](std::shared_ptr<Tweener<T>> t, T v) {
        t->ChangeEndValue(v);
        return t;
      });
}
}  // namespace

// Tween comes before the classes that name it as their base, and its methods are registered once
// here for tweeners and sequences alike. Methods that act on a tween or query it, such as Pause or
// Elapsed, do not return the handle and so end a chain.
void wrap_Tween(State& s) {
  easeModes(s);
  beginClass<Tween>(s, "Tween")
      .method("SetEase", [](TweenPtr t, Ease e) {
        t->SetEase(e);
        return t;
      })
      .method("SetLoops", [](TweenPtr t, int n, std::optional<LoopType> k) {
        // Without a loop type the loops restart: t:SetLoops(3) arrives with k empty and becomes
        // SetLoops(3, LoopType::Restart).
        t->SetLoops(n, k.value_or(LoopType::Restart));
        return t;
      })
      .method("SetDelay", [](TweenPtr t, float d) {
        t->SetDelay(d);
        return t;
      })
      .method("SetUpdate", [](TweenPtr t, bool unscaled) {
        t->SetUpdate(unscaled);
        return t;
      })
      .method("SetTarget", [](TweenPtr t, Object* o) {
        t->SetTarget(o);
        return t;
      })
      .method("SetRelative", [](TweenPtr t, std::optional<bool> r) {
        // Calling SetRelative with no argument turns it on; passing false turns it off.
        t->SetRelative(r.value_or(true));
        return t;
      })
      .method("OnUpdate", [](TweenPtr t, Fn f) {
        // The callback is taken by value and moved on, which spares a second copy of the
        // std::function and whatever it holds. The other callback setters do the same.
        t->OnUpdate(std::move(f));
        return t;
      })
      .method("OnStepComplete", [](TweenPtr t, Fn f) {
        t->OnStepComplete(std::move(f));
        return t;
      })
      .method("OnComplete", [](TweenPtr t, Fn f) {
        t->OnComplete(std::move(f));
        return t;
      })
      .method("OnKill", [](TweenPtr t, Fn f) {
        t->OnKill(std::move(f));
        return t;
      })
      .method("Kill", [](Tween* t, std::optional<bool> complete) { t->Kill(complete.value_or(false)); })
      .method("Complete", &Tween::Complete)
      .method("Pause", &Tween::Pause)
      .method("Play", &Tween::Play)
      .method("Restart", &Tween::Restart)
      .method("Goto", &Tween::Goto)
      .method("IsActive", &Tween::IsActive)
      .method("IsPlaying", &Tween::IsPlaying)
      .method("IsComplete", &Tween::IsComplete)
      .method("Duration", [](Tween* t, std::optional<bool> loops) { return t->Duration(loops.value_or(true)); })
      .method("Elapsed", [](Tween* t, std::optional<bool> loops) { return t->Elapsed(loops.value_or(true)); })
      .method("CompletedLoops", &Tween::CompletedLoops)
      .method("Delay", &Tween::Delay);
  // The float tweener gets the plain name Tweener and adds no methods of its own, so
  // ChangeStartValue and ChangeEndValue are offered just on the two specialisations that follow.
  beginClass<Tweener<float>, Tween>(s, "Tweener");
  valueTweener<Vector3>(s, "Vector3Tweener");
  valueTweener<Color>(s, "ColorTweener");
  // A sequence is itself a Tween, so it takes the base methods and can be appended to another
  // sequence. The builder methods return the SequencePtr, which keeps Append, Join and Insert
  // callable after one another.
  beginClass<Sequence, Tween>(s, "Sequence")
      .method("Append", [](SequencePtr q, TweenPtr t) {
        q->Append(t);
        return q;
      })
      .method("Join", [](SequencePtr q, TweenPtr t) {
        q->Join(t);
        return q;
      })
      .method("Insert", [](SequencePtr q, float at, TweenPtr t) {
        // The position comes before the tween in the argument list, as it does in InsertCallback.
        q->Insert(at, t);
        return q;
      })
      .method("AppendInterval", [](SequencePtr q, float d) {
        q->AppendInterval(d);
        return q;
      })
      .method("AppendCallback", [](SequencePtr q, Fn f) {
        q->AppendCallback(std::move(f));
        return q;
      })
      .method("InsertCallback", [](SequencePtr q, float at, Fn f) {
        q->InsertCallback(at, std::move(f));
        return q;
      });
  // To is overloaded for float, the two- and three-component vectors, Color and Quaternion. Lua
  // has one number type here, so a script's number cannot tell float from double, int, unsigned or
  // int64_t; those variants carry names of their own, as do Vector4, Rect and string.
  beginClass<TweenRunner>(s, "TweenControl")
      .function("To", &to<float>)
      .function("To", [](std::function<Vector2()> g, std::function<void(Vector2)> st, Vector2 e, float d) {
        // Going through to<Vector2> makes the result a TweenPtr, in line with to2 for AnchorPos
        // and SizeDelta.
        return to<Vector2>(std::move(g), std::move(st), e, d);
      })
      .function("To", [](std::function<Vector3()> g, std::function<void(Vector3)> st, Vector3 e, float d) {
        // Calls Tweens::To directly and keeps the type it returns; the helper would reduce it to
        // TweenPtr and hide the methods that valueTweener adds. Color does the same.
        return Tweens::To<Vector3>(std::move(g), std::move(st), e, d);
      })
      .function("To", [](std::function<Color()> g, std::function<void(Color)> st, Color e, float d) {
        return Tweens::To<Color>(std::move(g), std::move(st), e, d);
      })
      .function("To", &to<Quaternion>)
      .function("ToDouble", &to<double>)
      .function("ToInt", &to<int>)
      .function("ToVector4", &to<Vector4>)
      .function("ToUInt", &to<unsigned>)
      .function("ToInt64", &to<int64_t>)
      .function("ToRect", &to<Rect>)
      .function("ToString", [](std::function<std::string()> g, std::function<void(std::string)> st, std::string e,
                               float d) { return to<std::string>(std::move(g), std::move(st), std::move(e), d); })
      .function("Sequence", [] { return Tweens::MakeSequence(); })
      .function("Kill", [](Object* target, std::optional<bool> complete) {
        // Leaving out the flag means false, so a plain Kill(target) does not ask for completion.
        // KillAll and the Kill method of a single tween use the same default.
        return TweenRunner::Kill(target, complete.value_or(false));
      })
      .function("KillAll", [](std::optional<bool> complete) { return TweenRunner::KillAll(complete.value_or(false)); })
      .function("TweensOf", [](Object* target) { return TweenRunner::count(target); })
      .function("Move", [](Transform* t, Vector3 v, float d) { return Tweens::Move(t, v, d); })
      .function("LocalMove", [](Transform* t, Vector3 v, float d) { return Tweens::LocalMove(t, v, d); })
      .function("Scale", [](Transform* t, Vector3 v, float d) { return Tweens::Scale(t, v, d); })
      .function("Rotate", [](Transform* t, Vector3 v, float d, std::optional<RotateMode> m) {
        // RotateMode::Fast applies when the script passes no mode; LocalRotate follows the same
        // rule.
        return Tweens::Rotate(t, v, d, m.value_or(RotateMode::Fast));
      })
      .function("LocalRotate", [](Transform* t, Vector3 v, float d, std::optional<RotateMode> m) {
        return Tweens::LocalRotate(t, v, d, m.value_or(RotateMode::Fast));
      })
      .function("AnchorPos", [](RectTransform* t, Vector2 v, float d) { return to2(Tweens::AnchorPos(t, v, d)); })
      .function("SizeDelta", [](RectTransform* t, Vector2 v, float d) { return to2(Tweens::SizeDelta(t, v, d)); });
  // Each value type accepted by the To family has a getter and a setter kind below. A new To
  // variant needs its own pair here if scripts are to pass handles for it as well as Lua
  // functions.
  callbackKind<void()>(s, "TweenCallback");
  // Shares the signature void(int) with IntSetter further down, so these are two script names for
  // one C++ callback type.
  callbackKind<void(int)>(s, "TweenCallbackInt");
  callbackKind<float()>(s, "FloatGetter");
  callbackKind<void(float)>(s, "FloatSetter");
  callbackKind<double()>(s, "DoubleGetter");
  callbackKind<void(double)>(s, "DoubleSetter");
  callbackKind<int()>(s, "IntGetter");
  callbackKind<void(int)>(s, "IntSetter");
  callbackKind<Vector2()>(s, "Vector2Getter");
  callbackKind<void(Vector2)>(s, "Vector2Setter");
  callbackKind<Vector3()>(s, "Vector3Getter");
  callbackKind<void(Vector3)>(s, "Vector3Setter");
  callbackKind<Vector4()>(s, "Vector4Getter");
  callbackKind<void(Vector4)>(s, "Vector4Setter");
  callbackKind<Quaternion()>(s, "QuaternionGetter");
  callbackKind<void(Quaternion)>(s, "QuaternionSetter");
  callbackKind<unsigned()>(s, "UIntGetter");
  callbackKind<void(unsigned)>(s, "UIntSetter");
  callbackKind<int64_t()>(s, "Int64Getter");
  callbackKind<void(int64_t)>(s, "Int64Setter");
  callbackKind<std::string()>(s, "StringGetter");
  callbackKind<void(std::string)>(s, "StringSetter");
  callbackKind<Rect()>(s, "RectGetter");
  callbackKind<void(Rect)>(s, "RectSetter");
  callbackKind<Color()>(s, "ColorGetter");
  callbackKind<void(Color)>(s, "ColorSetter");
}

}  // namespace korva::binding
