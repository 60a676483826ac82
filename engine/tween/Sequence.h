#pragma once
// A tween made of tweens and callbacks placed on one time line: appended one after another, joined to
// the last one, or inserted at a time. The sequence owns its tweens; they no longer run on their own.
#include <vector>

#include "engine/tween/Tween.h"

namespace korva {

class Sequence : public Tween {
 public:
  Sequence() : Tween(0) {}
  // Adds a tween at the end of the time line.
  Sequence& Append(const TweenPtr& tween);
  // Adds a tween starting with the one added last.
  Sequence& Join(const TweenPtr& tween);
  // Adds a tween starting at a time (seconds from the sequence's start).
  Sequence& Insert(float atSeconds, const TweenPtr& tween);
  // Adds a pause at the end of the time line.
  Sequence& AppendInterval(float seconds);
  // Adds a callback at the end of the time line.
  Sequence& AppendCallback(Callback fn);
  // Adds a callback at a time.
  Sequence& InsertCallback(float atSeconds, Callback fn);
  // The tweens it holds.
  size_t size() const { return m_items.size(); }

 protected:
  void render(float t, int loop) override;
  void killChildren() override;

 private:
  struct Item {
    double start = 0;
    TweenPtr tween;  // empty for a callback
    Callback callback;
  };
  bool adopt(const TweenPtr& tween);
  void add(double start, const TweenPtr& tween);
  std::vector<Item> m_items;
  double m_end = 0;        // where Append places the next item
  double m_lastStart = 0;  // where Join places the next item
  double m_time = -1;      // the time line's last placement (-1 before the first)
  int m_loop = -1;
};

}  // namespace korva
