#pragma once
// A tween of one value through a getter and a setter: floats, doubles, integers (signed, unsigned, 64-bit),
// vectors, colours, quaternions, rectangles and text. The start value is read when the tween starts (after its delay) unless given.
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenValues.h"

namespace korva {

template <class T>
class Tweener;
namespace Tweens {
template <class T, class G, class S>
  requires(!std::is_same_v<std::decay_t<S>, std::function<void(T)>>)
std::shared_ptr<Tweener<T>> To(G&& get, S&& set, T end, float duration);
}

template <class T>
class Tweener : public Tween {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;
  Tweener(Getter get, Setter set, T end, float duration)
      : Tween(duration), m_set(std::move(set)), m_end(end), m_get(std::move(get)) {}

  // Starts from this value instead of reading the getter.
  Tweener& ChangeStartValue(T start) {
    settle();
    m_start = start;
    m_startGiven = true;
    return *this;
  }
  // Changes the end value (relative tweens add it to the start when they start).
  Tweener& ChangeEndValue(T end) {
    settle();
    m_end = end;
    return *this;
  }
  T startValue() const { return m_start; }
  T endValue() const { return m_to; }

 protected:
  void begin() override {
    if (!m_startGiven && m_get) m_start = m_get();
    m_to = relative() ? tweenvalues::relativeEnd(m_start, m_end) : m_end;
  }
  void render(float t, int loop) override { applyShare(*this, evaluateEase(ease(), t), loop); }
  QuickParts quickParts() const override {
    QuickParts q{&applyShare};
    if constexpr (std::is_same_v<T, float>) {
      if (m_set) {
        q.setFloat = m_sink ? m_sink : FloatSink::through(m_set);
        q.from = m_start;
        q.to = m_to;
      }
    }
    return q;
  }

 private:
  static void applyShare(Tween& tween, float share, int loop) {
    auto& self = static_cast<Tweener&>(tween);
    T v = tweenvalues::lerp(self.m_start, self.m_to, share);
    if (loop > 0 && self.loopType() == LoopType::Incremental) v = tweenvalues::shift(self.m_start, self.m_to, v, loop);
    if (self.m_set) self.m_set(v);
  }

  template <class U, class G, class S>
    requires(!std::is_same_v<std::decay_t<S>, std::function<void(U)>>)
  friend std::shared_ptr<Tweener<U>> Tweens::To(G&& get, S&& set, U end, float duration);

  T m_start{};  // with the setter, in the cache line after the base's fields
  T m_to{};
  Setter m_set;
  FloatSink m_sink;  // a float tween's setter held in place, when it fits (Tweens::To)
  T m_end{};
  bool m_startGiven = false;
  Getter m_get;
};

}  // namespace korva
