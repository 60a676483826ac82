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
// The running tweens sit in two lists of the same length and order, the order they were started (the
// order their setters and callbacks run): what owns each tween, and what a frame of it reads.
//
// A value tween playing inside a loop, with no update callback, is on the quick pass: its time, loop and
// easing are copied into its Quick entry, the entry holds its current time, and a frame is that entry
// plus the tween's setter (a float tween, blended here) or its applier (any other value). Everything
// else, and every frame that ends a loop or finds the target gone, goes through Tween::advance.
struct Owner {
  TweenPtr tween;
  Tween::ShareApply apply = nullptr;    // the applier of a tween on the quick pass that is not a float's
  const Ref<Object>* target = nullptr;  // the attached object, while on the quick pass
  bool fresh = true;                    // added since the last update
};

// One cache line: all that a quick frame of a float tween reads.
struct alignas(64) Quick {
  double elapsed = 0;
  double loopStart = 0;
  double loopEnd = 0;  // loopStart + duration, summed as Tween::place does
  Tween::FloatSink set;  // a float tween's setter, called from here
  float inverse = 0;  // 1 / duration
  float from = 0, change = 0;  // a float tween's start and end - start
  int loop = 0;
  // Non-zero for a float tween on the quick pass: its easing + 1, and kPlain when none of the time kind,
  // direction, incremental loops or target needs a look.
  uint16_t code = 0;
  Ease ease = Ease::Linear;
  uint8_t flags = 0;
  bool quick = false;  // on the quick pass (a float tween or another value)
};
static_assert(sizeof(Quick) == 64);
constexpr uint8_t kBackwards = 1, kUnscaled = 2, kShifted = 4, kTargeted = 8;
constexpr uint16_t kPlain = 0x100;
constexpr size_t kEases = size_t(Ease::InOutBounce) + 1;

struct State {
  std::vector<Owner> owners;
  std::vector<Quick> quick;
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
  if (!tween) return;
  State& s = state();
  s.owners.push_back({tween});
  s.quick.push_back({});
}

double TweenRunner::quickElapsed(int slot) {
  return state().quick[size_t(slot)].elapsed;
}

void TweenRunner::release(Tween& tween) {
  State& s = state();
  const size_t slot = size_t(tween.m_quick);
  Quick& q = s.quick[slot];
  tween.m_elapsed = q.elapsed;
  tween.m_quick = -1;
  q.quick = false;
  q.set = {};
  q.code = 0;
  s.owners[slot].apply = nullptr;
}

// Drops ended tweens, keeping the order of the others (it is the order their callbacks run in); the
// quick pass's tweens learn their new slots.
void TweenRunner::compact() {
  State& s = state();
  size_t w = 0;
  for (size_t i = 0; i < s.owners.size(); ++i) {
    Tween& t = *s.owners[i].tween;
    if (!s.quick[i].quick && (!t.IsActive() || t.inSequence())) continue;
    if (w != i) {
      s.owners[w] = std::move(s.owners[i]);
      s.quick[w] = s.quick[i];
      if (s.quick[w].quick) t.m_quick = int(w);
    }
    ++w;
  }
  s.owners.resize(w);
  s.quick.resize(w);
  s.ended = false;
}

void TweenRunner::noteEnded() {
  state().ended = true;
}

void TweenRunner::enterQuick(size_t slot) {
  State& s = state();
  Tween& t = *s.owners[slot].tween;
  if (t.m_quick >= 0 || !t.IsPlaying() || t.m_inSequence || !t.m_begun || t.m_delayLeft > 0 || t.m_loopStart < 0)
    return;
  if ((t.m_extras && t.m_extras->onUpdate) || size_t(t.m_ease) >= kEases) return;
  Tween::QuickParts parts = t.quickParts();
  if (!parts.apply) return;
  Quick& q = s.quick[slot];
  q.quick = true;
  s.owners[slot].apply = parts.apply;
  q.set = parts.setFloat;
  q.from = parts.from;
  q.change = parts.to - parts.from;  // what tweenvalues::lerp and shift compute first
  q.elapsed = t.m_elapsed;
  q.loopStart = t.m_loopStart;
  q.loopEnd = t.m_loopStart + double(t.m_duration);
  q.inverse = t.m_inverse;
  q.loop = t.m_completedLoops;
  q.ease = t.m_ease;
  s.owners[slot].target = t.m_hasTarget ? &t.m_extras->target : nullptr;
  q.flags = uint8_t((t.m_backwards ? kBackwards : 0) | (t.m_unscaled ? kUnscaled : 0) |
                    (t.m_completedLoops > 0 && t.m_loopType == LoopType::Incremental ? kShifted : 0) |
                    (t.m_hasTarget ? kTargeted : 0));
  q.code = q.set ? uint16_t(uint16_t(size_t(q.ease) + 1) | (q.flags ? 0 : kPlain)) : 0;
  t.m_quick = int(slot);
}

namespace {
// Where a quick frame of a running tween lands: the same arithmetic as Tween::place inside a loop, with
// the easing inline. False (nothing done) when the loop ends or the target is gone, for the general path.
[[gnu::always_inline]] inline bool quickTime(const State& s, size_t k, Ease ease, const double* deltaTimes,
                                             double& elapsed, float& share) {
  const Quick& q = s.quick[k];
  double e = q.elapsed + deltaTimes[(q.flags & kUnscaled) ? 1 : 0];
  if (!(e < q.loopEnd && e >= q.loopStart)) return false;
  if ((q.flags & kTargeted) && !*s.owners[k].target) return false;
  elapsed = e;
  float t = float(e - q.loopStart) * q.inverse;
  share = easeShare(ease, (q.flags & kBackwards) ? 1 - t : t);
  return true;
}

// A float tween's value at an eased share: tweenvalues::lerp and shift, on the kept change.
[[gnu::always_inline]] inline float floatValue(const Quick& q, float share) {
  float v = q.from + q.change * share;
  return (q.flags & kShifted) ? v + q.change * float(q.loop) : v;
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
    Quick& q = s.quick[k];
    double e;
    float share;
    if (q.code == plain) {
      e = q.elapsed + deltaTimes[0];
      if (!(e < q.loopEnd)) break;
      share = easeShare(E, float(e - q.loopStart) * q.inverse);
      q.elapsed = e;
      i = k;
      q.set(q.from + q.change * share);
      continue;
    }
    if ((q.code & ~kPlain) != code || !quickTime(s, k, E, deltaTimes, e, share)) break;
    q.elapsed = e;
    i = k;
    q.set(floatValue(q, share));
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

bool TweenRunner::passLoop(size_t slot, const double* deltaTimes) {
  State& s = state();
  Quick& q = s.quick[slot];
  Owner& o = s.owners[slot];
  Tween& t = *o.tween;
  double e = q.elapsed + deltaTimes[(q.flags & kUnscaled) ? 1 : 0];
  Tween::Position p;
  if (!(e >= q.loopEnd) || !t.passLoop(e, p)) return false;
  q.elapsed = p.elapsed;
  q.loopStart = t.m_loopStart;
  q.loopEnd = t.m_loopStart + double(t.m_duration);
  q.inverse = t.m_inverse;
  q.loop = p.loop;
  q.flags = uint8_t((q.flags & ~(kBackwards | kShifted)) | (t.m_backwards ? kBackwards : 0) |
                    (p.loop > 0 && t.m_loopType == LoopType::Incremental ? kShifted : 0));
  if (q.set) q.code = uint16_t(uint16_t(size_t(q.ease) + 1) | (q.flags ? 0 : kPlain));
  // The value as Tween::render gives it at that position.
  float share = easeShare(q.ease, t.m_backwards ? 1 - p.t : p.t);
  if (q.set)
    q.set(floatValue(q, share));
  else
    o.apply(t, share, p.loop);
  return true;
}

void TweenRunner::update(double deltaTime, double unscaledDeltaTime) {
  State& s = state();
  s.updating = true;
  const double deltaTimes[2] = {deltaTime, unscaledDeltaTime};  // by the entries' unscaled flag
  // Tweens added by callbacks during this pass land past `n` and wait for the next frame. The lists only
  // grow during the pass (they are compacted after), so each tween stays owned; an entry is found again
  // by its index after every call out, since growing may move the lists.
  const size_t n = s.owners.size();
  size_t i = 0;
  while (i < n) {
    try {
      while (i < n) {
        if (s.quick[i].code) {
          size_t first = i;
          kQuickFloats[size_t(s.quick[i].ease)](s, i, n, deltaTimes);
          if (i != first) continue;
        }
        Quick& q = s.quick[i];  // both stand until the calls below: nothing ran since they were found
        Owner& o = s.owners[i];
        Tween* t = o.tween.get();
        if (q.quick) {
          double e;
          float share;
          if (!q.set && quickTime(s, i, q.ease, deltaTimes, e, share)) {
            q.elapsed = e;
            o.apply(*t, share, q.loop);
            ++i;
            continue;
          }
          if (passLoop(i, deltaTimes)) {
            ++i;
            continue;
          }
          release(*t);  // its last loop ends, a callback waits, or its target is gone
        }
        if (!t->IsActive() || t->inSequence()) {
          s.ended = true;
        } else {
          double dt = t->unscaled() ? unscaledDeltaTime : deltaTime;
          if (o.fresh) {
            dt = 0;
            o.fresh = false;  // written once, not every frame
          }
          if (t->advance(dt))
            enterQuick(i);
          else
            s.ended = true;
        }
        ++i;
      }
    } catch (const std::exception& e) {
      TweenPtr keep = s.owners[i].tween;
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
  for (const Owner& o : state().owners)
    if (o.tween->IsActive() && !o.tween->inSequence() && o.tween->target() == target) hit.push_back(o.tween);
  for (const TweenPtr& t : hit) guarded(t.get(), [&] { t->Kill(complete); });
  if (!state().updating && state().ended) compact();
  return int(hit.size());
}

int TweenRunner::KillAll(bool complete) {
  std::vector<TweenPtr> hit;
  for (const Owner& o : state().owners)
    if (o.tween->IsActive() && !o.tween->inSequence()) hit.push_back(o.tween);
  for (const TweenPtr& t : hit) guarded(t.get(), [&] { t->Kill(complete); });
  if (!state().updating && state().ended) compact();
  return int(hit.size());
}

int TweenRunner::count(Object* target) {
  int n = 0;
  for (const Owner& o : state().owners)
    if (o.tween->IsActive() && !o.tween->inSequence() && (!target || o.tween->target() == target)) ++n;
  return n;
}

int TweenRunner::quickCount() {
  int n = 0;
  for (const Quick& q : state().quick) n += q.quick;
  return n;
}

void TweenRunner::clear() {
  State& s = state();
  for (size_t i = 0; i < s.quick.size(); ++i)
    if (s.quick[i].quick) release(*s.owners[i].tween);
  s.owners.clear();
  s.quick.clear();
  s.ended = false;
}

}  // namespace korva
