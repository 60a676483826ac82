#include "engine/tween/TweenRunner.h"

#include <exception>
#include <vector>

#include "engine/core/Log.h"

namespace korva {

namespace {
struct Running {
  TweenPtr tween;
  bool fresh = true;  // added since the last update
};
struct State {
  std::vector<Running> running;
  bool updating = false;
};
State& state() {
  static State s;
  return s;
}

// A callback that throws (a script error) is reported and stops only that tween.
void guarded(Tween* t, auto&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::error(std::string("Failed to run tween callback: ") + e.what());
    t->Kill(false);
  }
}
}  // namespace

void TweenRunner::add(const TweenPtr& tween) {
  if (tween) state().running.push_back({tween, true});
}

void TweenRunner::update(double deltaTime, double unscaledDeltaTime) {
  State& s = state();
  s.updating = true;
  // Tweens added by callbacks during this pass land past `n` and wait for the next frame.
  size_t n = s.running.size();
  for (size_t i = 0; i < n; ++i) {
    // The list only grows during the pass (it is compacted after), so each tween stays owned by it.
    Running& r = s.running[i];
    Tween* t = r.tween.get();
    if (!t->IsActive() || t->inSequence()) continue;
    double dt = t->unscaled() ? unscaledDeltaTime : deltaTime;
    if (r.fresh) {
      dt = 0;
      r.fresh = false;  // written once, not every frame
    }
    guarded(t, [&] {
      if (!t->advanceInLoop(dt)) t->advance(dt);
    });
  }
  s.updating = false;
  std::erase_if(s.running, [](const Running& r) { return !r.tween->IsActive() || r.tween->inSequence(); });
}

int TweenRunner::Kill(Object* target, bool complete) {
  if (!target) return 0;
  // Collect first: completion and kill callbacks may start or kill other tweens.
  std::vector<TweenPtr> hit;
  for (const Running& r : state().running)
    if (r.tween->IsActive() && !r.tween->inSequence() && r.tween->target() == target) hit.push_back(r.tween);
  for (const TweenPtr& t : hit) guarded(t.get(), [&] { t->Kill(complete); });
  if (!state().updating)
    std::erase_if(state().running, [](const Running& r) { return !r.tween->IsActive(); });
  return int(hit.size());
}

int TweenRunner::KillAll(bool complete) {
  std::vector<TweenPtr> hit;
  for (const Running& r : state().running)
    if (r.tween->IsActive() && !r.tween->inSequence()) hit.push_back(r.tween);
  for (const TweenPtr& t : hit) guarded(t.get(), [&] { t->Kill(complete); });
  if (!state().updating)
    std::erase_if(state().running, [](const Running& r) { return !r.tween->IsActive(); });
  return int(hit.size());
}

int TweenRunner::count(Object* target) {
  int n = 0;
  for (const Running& r : state().running)
    if (r.tween->IsActive() && !r.tween->inSequence() && (!target || r.tween->target() == target)) ++n;
  return n;
}

void TweenRunner::clear() {
  state().running.clear();
}

}  // namespace korva
