#include "engine/tween/Sequence.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/tween/TweenRunner.h"

namespace korva {

namespace {
// The length a tween takes on a sequence's time line: its delay and all its loops (one for infinite).
double spanOf(const Tween& t) {
  double loops = t.Loops() < 0 ? 1 : t.Loops();
  return double(t.Delay()) + double(t.Duration(false)) * loops;
}
}  // namespace

bool Sequence::adopt(const TweenPtr& tween) {
  if (!tween || tween.get() == this || !tween->IsActive() || tween->m_inSequence) {
    Log::warning("Failed to add tween to sequence: it is empty, killed, this sequence or in another sequence");
    return false;
  }
  tween->settle();
  tween->m_inSequence = true;
  TweenRunner::noteEnded();  // it leaves the running list
  return true;
}

void Sequence::add(double start, const TweenPtr& tween) {
  m_items.push_back({start, tween, {}});
  m_lastStart = start;
  m_end = std::max(m_end, start + spanOf(*tween));
  setDuration(float(std::max(double(Duration(false)), m_end)));
}

Sequence& Sequence::Append(const TweenPtr& tween) {
  if (adopt(tween)) add(m_end, tween);
  return *this;
}

Sequence& Sequence::Join(const TweenPtr& tween) {
  if (adopt(tween)) add(m_lastStart, tween);
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, const TweenPtr& tween) {
  if (adopt(tween)) add(std::max(0.f, atSeconds), tween);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  m_end += std::max(0.f, seconds);
  setDuration(float(std::max(double(Duration(false)), m_end)));
  return *this;
}

Sequence& Sequence::AppendCallback(Callback fn) {
  m_items.push_back({m_end, nullptr, std::move(fn)});
  return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, Callback fn) {
  double at = std::max(0.f, atSeconds);
  m_items.push_back({at, nullptr, std::move(fn)});
  setDuration(float(std::max(double(Duration(false)), at)));
  return *this;
}

void Sequence::render(float t, int loop) {
  double time = double(t) * Duration(false);
  double previous = m_time;
  if (loop != m_loop) previous = -1;  // a new loop passes its callbacks again
  bool forward = time >= previous;
  m_time = time;
  m_loop = loop;
  for (const Item& item : m_items) {
    if (!item.tween) {
      // Callbacks fire when the time line passes them going forward.
      bool passed = item.start <= time + 1e-12 && (previous < 0 || item.start > previous);
      if (forward && passed && item.callback) item.callback();
      continue;
    }
    Tween& child = *item.tween;
    if (child.m_killed) continue;
    if (child.targetGone()) {
      child.Kill(false);
      continue;
    }
    double local = time - item.start - double(child.Delay());
    if (local < 0) {
      // Not reached yet: a child that already played goes back to its start (a restarted loop, a yoyo).
      if (child.m_begun && child.m_elapsed > 0) child.place(0);
      continue;
    }
    if (!child.m_begun) {
      child.m_begun = true;
      child.m_delayLeft = 0;
      child.begin();
    }
    double span = double(child.Duration(false)) * (child.Loops() < 0 ? 1 : child.Loops());
    child.place(std::min(local, span));
  }
}

void Sequence::killChildren() {
  for (Item& item : m_items) {
    if (!item.tween) continue;
    item.tween->m_inSequence = false;
    item.tween->Kill(false);
  }
}

}  // namespace korva
