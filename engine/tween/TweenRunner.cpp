#include "engine/tween/TweenRunner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/tween/EaseCurves.h"
#include "engine/tween/TweenValues.h"

namespace korva {

namespace {
// One running tween, in the order the tweens were started (the order their setters and callbacks run).
// A value tween playing inside a loop, with no update callback, is on the quick pass: its time, loop and
// easing are copied here, the entry holds its current time, and a frame is this entry plus the tween's
// applier (the eased share blended and handed to its setter). Everything else, and every frame that ends
// a loop or finds the target gone, goes through Tween::advance.
struct Running {
  TweenPtr tween;
  Tween::ShareApply apply = nullptr;                // set while on the quick pass
  const std::function<void(float)>* set = nullptr;  // a float tween's setter, called from here
  const Ref<Object>* target = nullptr;              // the attached object, looked at every quick frame
  double elapsed = 0;
  double loopStart = 0;
  double loopEnd = 0;
  float inverse = 0;  // 1 / duration
  float from = 0, to = 0;  // a float tween's ends
  int loop = 0;
  Ease ease = Ease::Linear;
  bool backwards = false;
  bool unscaled = false;
  bool shifted = false;  // an incremental loop after the first: the change is added `loop` times
  bool fresh = true;     // added since the last update
  // Non-zero for a float tween on the quick pass: its easing + 1, and kPlain when none of the time kind,
  // direction, incremental loops or target needs a look.
  uint16_t code = 0;
};
constexpr size_t kEases = size_t(Ease::InOutBounce) + 1;
constexpr uint16_t kPlain = 0x100;

struct State {
  std::vector<Running> running;
  bool updating = false;
  bool ended = false;  // some tween ended or left the list since the last compaction
};
State& state() {
  static State s;
  return s;
}

// A callback that throws (a script error) is reported and stops only that tween.
void reportAndKill(Tween* t, const std::exception& e) {
  Log::error(std::string("Failed to run tween callback: ") + e.what());
  t->Kill(false);
}

void guarded(Tween* t, auto&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    reportAndKill(t, e);
  }
}

}  // namespace

void TweenRunner::add(const TweenPtr& tween) {
  if (tween) state().running.push_back({tween});
}

double TweenRunner::quickElapsed(int slot) {
  return state().running[size_t(slot)].elapsed;
}

void TweenRunner::release(Tween& tween) {
  Running& r = state().running[size_t(tween.m_quick)];
  tween.m_elapsed = r.elapsed;
  tween.m_quick = -1;
  r.apply = nullptr;
  r.set = nullptr;
  r.code = 0;
}

// Drops ended tweens, keeping the order of the others (it is the order their callbacks run in); the
// quick pass's tweens learn their new slots.
void TweenRunner::compact() {
  State& s = state();
  size_t w = 0;
  for (size_t i = 0; i < s.running.size(); ++i) {
    Running& r = s.running[i];
    if (!r.apply && (!r.tween->IsActive() || r.tween->inSequence())) continue;
    if (w != i) {
      s.running[w] = std::move(r);
      if (s.running[w].apply) s.running[w].tween->m_quick = int(w);
    }
    ++w;
  }
  s.running.resize(w);
  s.ended = false;
}

void TweenRunner::noteEnded() {
  state().ended = true;
}

void TweenRunner::enterQuick(size_t slot) {
  Running& r = state().running[slot];
  Tween& t = *r.tween;
  if (t.m_quick >= 0 || !t.IsPlaying() || t.m_inSequence || !t.m_begun || t.m_delayLeft > 0 || t.m_loopStart < 0)
    return;
  if ((t.m_extras && t.m_extras->onUpdate) || size_t(t.m_ease) >= kEases) return;
  Tween::QuickParts parts = t.quickParts();
  if (!parts.apply) return;
  r.apply = parts.apply;
  r.set = parts.setFloat;
  r.from = parts.from;
  r.to = parts.to;
  r.shifted = t.m_completedLoops > 0 && t.m_loopType == LoopType::Incremental;
  r.target = t.m_hasTarget ? &t.m_extras->target : nullptr;
  r.elapsed = t.m_elapsed;
  r.loopStart = t.m_loopStart;
  r.loopEnd = t.m_loopStart + double(t.m_duration);
  r.inverse = t.m_inverse;
  r.loop = t.m_completedLoops;
  r.ease = t.m_ease;
  r.backwards = t.m_backwards;
  r.unscaled = t.m_unscaled;
  if (r.set) {
    bool plain = !r.unscaled && !r.backwards && !r.shifted && !r.target;
    r.code = uint16_t(size_t(r.ease) + 1) | (plain ? kPlain : 0);
  }
  t.m_quick = int(slot);
}

namespace {
// How many entries ahead the pass asks for a float tween's setter, which lives in the tween, apart from
// the list.
constexpr size_t kAhead = 8;

// Where a quick frame of a running tween lands: the same arithmetic as Tween::place inside a loop, with
// the easing inline. False (nothing done) when the loop ends or the target is gone, for the general path.
[[gnu::always_inline]] inline bool quickTime(const Running& r, Ease ease, const double* deltaTimes,
                                             double& elapsed, float& share) {
  double e = r.elapsed + deltaTimes[r.unscaled];
  if (!(e < r.loopEnd && e >= r.loopStart) || (r.target && !*r.target)) return false;
  elapsed = e;
  float t = float(e - r.loopStart) * r.inverse;
  share = easeShare(ease, r.backwards ? 1 - t : t);
  return true;
}

// A float tween's value at an eased share.
[[gnu::always_inline]] inline float floatValue(const Running& r, float share) {
  float v = tweenvalues::lerp(r.from, r.to, share);
  return r.shifted ? tweenvalues::shift(r.from, r.to, v, r.loop) : v;
}

// Advances the quick float tweens of one easing that follow each other from entry i, the easing folded
// into the loop; stops at the first entry that is not one, or whose quick frame fails. `i` follows along,
// so that a setter that throws is known by its entry.
template <Ease E>
void quickFloats(State& s, size_t& i, size_t n, const double* deltaTimes) {
  // Plain entries (game time, forwards, no target) skip quickTime's questions; a negative step (a caller
  // going back in time) needs the loop's start checked too, so it takes the full form.
  const uint16_t plain = deltaTimes[0] >= 0 ? uint16_t(size_t(E) + 1) | kPlain : 0;
  constexpr uint16_t code = uint16_t(size_t(E) + 1);
  size_t k = i;  // in a register; `i` is written before each setter
  for (; k < n; ++k) {
    // Found by index after every setter: one that starts a tween may move the list.
    Running& r = s.running[k];
    __builtin_prefetch(s.running[std::min(k + kAhead, n - 1)].set);
    double e;
    float share;
    if (r.code == plain) {
      e = r.elapsed + deltaTimes[0];
      if (!(e < r.loopEnd)) break;
      share = easeShare(E, float(e - r.loopStart) * r.inverse);
      r.elapsed = e;
      i = k;
      (*r.set)(tweenvalues::lerp(r.from, r.to, share));
      continue;
    }
    if ((r.code & ~kPlain) != code || !quickTime(r, E, deltaTimes, e, share)) break;
    r.elapsed = e;
    i = k;
    (*r.set)(floatValue(r, share));
  }
  i = k;
}

using QuickRun = void (*)(State&, size_t&, size_t, const double*);
template <size_t... E>
constexpr std::array<QuickRun, kEases> quickRuns(std::index_sequence<E...>) {
  return {&quickFloats<Ease(E)>...};
}
constexpr std::array<QuickRun, kEases> kQuickFloats = quickRuns(std::make_index_sequence<kEases>{});
}  // namespace

void TweenRunner::update(double deltaTime, double unscaledDeltaTime) {
  State& s = state();
  s.updating = true;
  const double deltaTimes[2] = {deltaTime, unscaledDeltaTime};  // by the entries' unscaled flag
  // Tweens added by callbacks during this pass land past `n` and wait for the next frame. The list only
  // grows during the pass (it is compacted after), so each tween stays owned by it; an entry is found
  // again by its index after every call out, since growing may move the list.
  const size_t n = s.running.size();
  size_t i = 0;
  while (i < n) {
    try {
      while (i < n) {
        Running& r = s.running[i];
        if (r.code) {
          size_t first = i;
          kQuickFloats[size_t(r.ease)](s, i, n, deltaTimes);
          if (i != first) continue;
        }
        // From here on `r` stands until the calls below: nothing ran since it was found.
        if (r.apply) {
          double e;
          float share;
          if (!r.set && quickTime(r, r.ease, deltaTimes, e, share)) {
            r.elapsed = e;
            r.apply(*r.tween, share, r.loop);
            ++i;
            continue;
          }
          release(*r.tween);  // its loop ends or its target is gone
        }
        Tween* t = r.tween.get();
        if (!t->IsActive() || t->inSequence()) {
          s.ended = true;
        } else {
          double dt = t->unscaled() ? unscaledDeltaTime : deltaTime;
          if (r.fresh) {
            dt = 0;
            r.fresh = false;  // written once, not every frame
          }
          if (t->advance(dt))
            enterQuick(i);
          else
            s.ended = true;
        }
        ++i;
      }
    } catch (const std::exception& e) {
      TweenPtr keep = s.running[i].tween;
      reportAndKill(keep.get(), e);
      ++i;
    }
  }
  s.updating = false;
  if (s.ended) compact();
}

int TweenRunner::Kill(Object* target, bool complete) {
  if (!target) return 0;
  // Collect first: completion and kill callbacks may start or kill other tweens.
  std::vector<TweenPtr> hit;
  for (const Running& r : state().running)
    if (r.tween->IsActive() && !r.tween->inSequence() && r.tween->target() == target) hit.push_back(r.tween);
  for (const TweenPtr& t : hit) guarded(t.get(), [&] { t->Kill(complete); });
  if (!state().updating && state().ended) compact();
  return int(hit.size());
}

int TweenRunner::KillAll(bool complete) {
  std::vector<TweenPtr> hit;
  for (const Running& r : state().running)
    if (r.tween->IsActive() && !r.tween->inSequence()) hit.push_back(r.tween);
  for (const TweenPtr& t : hit) guarded(t.get(), [&] { t->Kill(complete); });
  if (!state().updating && state().ended) compact();
  return int(hit.size());
}

int TweenRunner::count(Object* target) {
  int n = 0;
  for (const Running& r : state().running)
    if (r.tween->IsActive() && !r.tween->inSequence() && (!target || r.tween->target() == target)) ++n;
  return n;
}

int TweenRunner::quickCount() {
  int n = 0;
  for (const Running& r : state().running) n += r.apply != nullptr;
  return n;
}

void TweenRunner::clear() {
  State& s = state();
  for (Running& r : s.running)
    if (r.apply) release(*r.tween);
  s.running.clear();
  s.ended = false;
}

}  // namespace korva
