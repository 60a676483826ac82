#pragma once
// Making tweens: of any value through a getter and setter, sequences, and the transform shortcuts.
// Every tween made here is running (it moves from the next frame on).
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/Math.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/Tweener.h"

namespace korva {

class Transform;
class RectTransform;

namespace Tweens {

// Places a tween (with its shared count) at the start of a cache line: a tweener's values and setter
// then share the second line, which is all of it that the running list's quick pass reads in a frame.
template <class T>
struct LineAligned {
  using value_type = T;
  LineAligned() = default;
  template <class U>
  LineAligned(const LineAligned<U>&) {}
  T* allocate(size_t n) {
    size_t bytes = (n * sizeof(T) + 63) / 64 * 64;
    return static_cast<T*>(::operator new(bytes, std::align_val_t(64)));
  }
  void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
  template <class U>
  bool operator==(const LineAligned<U>&) const {
    return true;
  }
};

// A running tween from the getter's value (read when it starts) to `end` over `duration` seconds.
template <class T>
std::shared_ptr<Tweener<T>> To(typename Tweener<T>::Getter get, typename Tweener<T>::Setter set, T end,
                               float duration) {
  auto t = std::allocate_shared<Tweener<T>>(LineAligned<Tweener<T>>{}, std::move(get), std::move(set), end,
                                             duration);
  TweenRunner::add(t);
  return t;
}
// The same with the getter and setter as any callables: a float tween's small setter (a lambda holding a
// pointer or a reference) is then called by the running list from its own entry.
template <class T, class G, class S>
  requires(!std::is_same_v<std::decay_t<S>, std::function<void(T)>>)
std::shared_ptr<Tweener<T>> To(G&& get, S&& set, T end, float duration) {
  using Setter = std::decay_t<S>;
  Tween::FloatSink sink;
  if constexpr (std::is_same_v<T, float> && Tween::FloatSink::fits<Setter>) sink = Tween::FloatSink::holding(set);
  auto t = To<T>(typename Tweener<T>::Getter(std::forward<G>(get)), typename Tweener<T>::Setter(std::forward<S>(set)),
                 end, duration);
  t->m_sink = sink;
  return t;
}
// A running float tween between two fixed values that hands each value to `set`.
std::shared_ptr<Tweener<float>> FromTo(float from, float to, float duration, std::function<void(float)> set);
// A running, empty sequence.
std::shared_ptr<Sequence> MakeSequence();

// Moves a transform to a world position (or local, for the Local forms); attached to the transform.
std::shared_ptr<Tweener<Vector3>> Move(Transform* t, Vector3 to, float duration);
std::shared_ptr<Tweener<Vector3>> LocalMove(Transform* t, Vector3 to, float duration);
// Scales a transform's local scale.
std::shared_ptr<Tweener<Vector3>> Scale(Transform* t, Vector3 to, float duration);
// Turns a transform to Euler angles (degrees): the short way, or through every angle (FastBeyond360).
TweenPtr Rotate(Transform* t, Vector3 euler, float duration, RotateMode mode = RotateMode::Fast);
TweenPtr LocalRotate(Transform* t, Vector3 euler, float duration, RotateMode mode = RotateMode::Fast);
// Moves a rect transform's anchored position, or changes its size delta.
std::shared_ptr<Tweener<Vector2>> AnchorPos(RectTransform* t, Vector2 to, float duration);
std::shared_ptr<Tweener<Vector2>> SizeDelta(RectTransform* t, Vector2 to, float duration);

}  // namespace Tweens
}  // namespace korva
