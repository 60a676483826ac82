/*
 * Builds running tweens for transform properties, for a plain float range, and empty sequences.
 * The transform shortcuts go through onTransform, which wraps a property's getter and setter in
 * closures over a weak reference and passes them to To, where the tween is allocated and added to
 * the runner. Rotations first pass through rotate, which chooses what is blended.
 */
#include "engine/tween/Tweens.h"

#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"

namespace korva::Tweens {

namespace {
// Transform tweens hold weak references: a destroyed transform is never touched (and its tween stops).
template <class V, class T, class Get, class Set>
std::shared_ptr<Tweener<V>> onTransform(T* t, V to, float duration, Get get, Set set) {
  Ref<T> ref(t);
  // Once the transform is gone the getter yields V{} and the setter does nothing, so a late call
  // is harmless.
  auto tween = To<V>([ref, get]() { return ref ? get(*ref) : V{}; },
                     [ref, set](V v) {
                       if (ref) set(*ref, v);
                     },
                     to, duration);
  tween->SetTarget(t);
  return tween;
}

// Returns the base pointer because the two modes build different tweener types. Fast blends
// quaternions: a target of 720 degrees is the same orientation as 0, so from 0 nothing would turn.
// `local` is captured by value since the closures outlive this call.
TweenPtr rotate(Transform* t, Vector3 euler, float duration, RotateMode mode, bool local) {
  auto get = [local](Transform& x) { return local ? x.localRotation() : x.rotation(); };
  auto set = [local](Transform& x, Quaternion q) { local ? x.setLocalRotation(q) : x.setRotation(q); };
  if (mode == RotateMode::Fast) return onTransform<Quaternion>(t, Quaternion::Euler(euler), duration, get, set);
  // Through every angle: blend the Euler angles themselves, so 0 to 720 turns twice.
  return onTransform<Vector3>(
      t, euler, duration, [get](Transform& x) { return get(x).eulerAngles(); },
      [set](Transform& x, Vector3 e) { set(x, Quaternion::Euler(e)); });
}
}  // namespace

std::shared_ptr<Tweener<float>> FromTo(float from, float to, float duration, std::function<void(float)> set) {
  // No getter is needed: ChangeStartValue marks the start as given, so begin() keeps `from`.
  // Without that call the tween would start from 0.
  auto t = To<float>(nullptr, std::move(set), to, duration);
  t->ChangeStartValue(from);
  return t;
}

std::shared_ptr<Sequence> MakeSequence() {
  auto s = std::make_shared<Sequence>();
  TweenRunner::add(s);
  return s;
}

std::shared_ptr<Tweener<Vector3>> Move(Transform* t, Vector3 to, float duration) {
  return onTransform<Vector3>(
      t, to, duration, [](Transform& x) { return x.position(); }, [](Transform& x, Vector3 v) { x.setPosition(v); });
}

std::shared_ptr<Tweener<Vector3>> LocalMove(Transform* t, Vector3 to, float duration) {
  return onTransform<Vector3>(
      t, to, duration, [](Transform& x) { return x.localPosition(); },
      [](Transform& x, Vector3 v) { x.setLocalPosition(v); });
}

std::shared_ptr<Tweener<Vector3>> Scale(Transform* t, Vector3 to, float duration) {
  return onTransform<Vector3>(
      t, to, duration, [](Transform& x) { return x.localScale(); },
      [](Transform& x, Vector3 v) { x.setLocalScale(v); });
}

TweenPtr Rotate(Transform* t, Vector3 euler, float duration, RotateMode mode) {
  return rotate(t, euler, duration, mode, false);
}

TweenPtr LocalRotate(Transform* t, Vector3 euler, float duration, RotateMode mode) {
  return rotate(t, euler, duration, mode, true);
}

std::shared_ptr<Tweener<Vector2>> AnchorPos(RectTransform* t, Vector2 to, float duration) {
  return onTransform<Vector2>(
      t, to, duration, [](RectTransform& x) { return x.anchoredPosition(); },
      [](RectTransform& x, Vector2 v) { x.setAnchoredPosition(v); });
}

std::shared_ptr<Tweener<Vector2>> SizeDelta(RectTransform* t, Vector2 to, float duration) {
  return onTransform<Vector2>(
      t, to, duration, [](RectTransform& x) { return x.sizeDelta(); },
      [](RectTransform& x, Vector2 v) { x.setSizeDelta(v); });
}

}  // namespace korva::Tweens
