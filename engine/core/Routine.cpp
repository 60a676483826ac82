/*
 * Runs coroutines over many frames: starting one performs its first step at once, and later steps
 * happen when a phase pass finds its wait satisfied. After a step the routine is either finished,
 * which destroys its coroutine frame, or armed with the time and counts that its new wait is
 * measured from. All routines share one global scheduler, where an unfinished routine with an
 * owner is listed both globally and under that owner. Finished entries stay in the global list
 * until the end of a pass.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace korva {

void AsyncOperation::complete() {
  if (m_done) return;
  m_done = true;
  m_progress = 1;
  // The list is moved out after m_done is set, so a callback that registers another one has it run
  // at once instead of changing the list being walked.
  auto callbacks = std::move(m_completed);
  m_completed.clear();
  for (auto& fn : callbacks) fn(*this);
}

void AsyncOperation::onCompleted(std::function<void(AsyncOperation&)> fn) {
  if (m_done)
    fn(*this);
  else
    m_completed.push_back(std::move(fn));
}

class RoutineState {
 public:
  Routine::Handle handle;
  const Behaviour* owner = nullptr;
  std::shared_ptr<ObjectLife> ownerLife;
  long setFrame = 0;      // frame in which the current wait began
  long setFixedStep = 0;  // fixed step count when the current wait began
  double resumeAt = 0;    // for timed waits
  bool running = false;   // inside resume()
  bool finished = false;
  bool stopRequested = false;
  uint64_t serial = 0;            // start order
  size_t ownerSlot = size_t(-1);  // place in the scheduler's list of the owner's routines
  // Covers a frame that finish() did not destroy; finish() empties the handle, so no frame is
  // destroyed twice.
  ~RoutineState() {
    if (handle) handle.destroy();
  }
};

bool RoutineHandle::running() const {
  return m_state && !m_state->finished;
}

namespace {
struct Scheduler {
  std::vector<std::shared_ptr<RoutineState>> routines;
  // The unfinished routines of each owner, so stopping an owner's routines (on every disable and
  // destroy) does not scan every routine there is.
  std::unordered_map<const Behaviour*, std::vector<RoutineState*>> byOwner;
  uint64_t started = 0;
  std::vector<std::shared_ptr<AsyncOperation>> tracked;
  long fixedSteps = 0;
  int dirty = 0;
};
Scheduler g;

// Removes by moving the last entry into the gap: taking A out of [A, B, C] leaves [C, B], and C's
// slot becomes 0. The list therefore loses start order, which is why stopAll sorts by serial.
void forgetOwner(RoutineState& s) {
  if (s.ownerSlot == size_t(-1)) return;
  auto it = g.byOwner.find(s.owner);
  // After clear() has reset the map the slot refers to nothing, so the entry is checked before it
  // is touched.
  if (it != g.byOwner.end() && s.ownerSlot < it->second.size() && it->second[s.ownerSlot] == &s) {
    std::vector<RoutineState*>& mine = it->second;
    mine[s.ownerSlot] = mine.back();
    mine[s.ownerSlot]->ownerSlot = s.ownerSlot;
    mine.pop_back();
    if (mine.empty()) g.byOwner.erase(it);
  }
  s.ownerSlot = size_t(-1);
}

void finish(RoutineState& s) {
  // Set before the frame is destroyed, because destructors of the routine's locals run then, and a
  // stop() from one of them must return early.
  s.finished = true;
  forgetOwner(s);
  if (s.handle) {
    s.handle.destroy();
    s.handle = {};
  }
  ++g.dirty;
}

void arm(RoutineState& s) {
  const Wait& w = s.handle.promise().wait;
  s.setFrame = Time::frameCount();
  s.setFixedStep = g.fixedSteps;
  if (w.kind == Wait::Kind::Seconds) s.resumeAt = Time::time() + w.amount;
  if (w.kind == Wait::Kind::RealSeconds) s.resumeAt = Time::realtimeSinceStartup() + w.amount;
  // At least one frame passes: set in frame 10, an amount of 0 resumes in frame 11 and an amount
  // of 3 in frame 13.
  if (w.kind == Wait::Kind::Frames) s.resumeAt = double(s.setFrame) + std::max(1.0, w.amount);
}

void resume(RoutineState& s) {
  // While this is set a stop only leaves a request, since a coroutine frame must not be destroyed
  // while it is executing. The request is honoured once the step suspends.
  s.running = true;
  s.handle.resume();
  s.running = false;
  auto& p = s.handle.promise();
  if (p.error) {
    // The exception lives in the promise, so it has to be rethrown before finish() destroys the
    // frame.
    invokeGuarded([&] { std::rethrow_exception(p.error); });
    finish(s);
    return;
  }
  if (s.stopRequested || s.handle.done()) {
    finish(s);
    return;
  }
  arm(s);
}

bool ownerGone(const RoutineState& s) {
  // Routines started without an owner have no ownerLife and never count as orphaned.
  return s.ownerLife && !s.ownerLife->object;
}

bool ready(const RoutineState& s, Wait::Kind phase) {
  const Wait& w = s.handle.promise().wait;
  long frame = Time::frameCount();
  switch (w.kind) {
    case Wait::Kind::FixedUpdate:
      return phase == Wait::Kind::FixedUpdate && g.fixedSteps > s.setFixedStep;
    case Wait::Kind::EndOfFrame:
      // Needs no frame check: a pass visits a routine once, so one that waits for the end of frame
      // again is left for the next pass.
      return phase == Wait::Kind::EndOfFrame;
    default:
      break;
  }
  // The remaining kinds resume only in the frame pass, and not in the frame where the wait began.
  if (phase != Wait::Kind::NextFrame || frame <= s.setFrame) return false;
  switch (w.kind) {
    case Wait::Kind::NextFrame:
      return true;
    case Wait::Kind::Frames:
      return double(frame) >= s.resumeAt;
    case Wait::Kind::Seconds:
      return Time::time() >= s.resumeAt;
    case Wait::Kind::RealSeconds:
      return Time::realtimeSinceStartup() >= s.resumeAt;
    case Wait::Kind::Async:
      return !w.operation || w.operation->isDone();
    case Wait::Kind::Routine:
      return !w.routine.running();
    default:
      return false;
  }
}

void runPhase(Wait::Kind phase) {
  // Routines started during this pass run their first step at once and wait for a later pass.
  size_t n = g.routines.size();
  for (size_t i = 0; i < n; ++i) {
    // Holds its own reference because a step may start routines and reallocate the list.
    std::shared_ptr<RoutineState> s = g.routines[i];
    if (s->finished || s->running) continue;
    if (ownerGone(*s)) {
      finish(*s);
      continue;
    }
    if (ready(*s, phase)) resume(*s);
  }
  if (g.dirty) {
    std::erase_if(g.routines, [](const auto& s) { return s->finished; });
    g.dirty = 0;
  }
}
}  // namespace

RoutineHandle RoutineScheduler::start(Behaviour* owner, Routine routine) {
  auto s = std::make_shared<RoutineState>();
  s->handle = routine.release();
  if (!s->handle) return {};
  s->owner = owner;
  s->serial = ++g.started;
  // Registered before the first step runs, so a stopAll() made from inside that step finds this
  // routine.
  if (owner) {
    s->ownerLife = owner->life();
    std::vector<RoutineState*>& mine = g.byOwner[owner];
    s->ownerSlot = mine.size();
    mine.push_back(s.get());
  }
  g.routines.push_back(s);
  resume(*s);
  return RoutineHandle(s);
}

void RoutineScheduler::stop(const RoutineHandle& handle) {
  RoutineState* s = handle.state().get();
  if (!s || s->finished) return;
  if (s->running)
    s->stopRequested = true;
  else
    finish(*s);
}

void RoutineScheduler::stopAll(const Behaviour* owner) {
  auto it = g.byOwner.find(owner);
  if (it == g.byOwner.end()) return;
  // In start order, as a scan of every routine would stop them; finishing changes the owner's list.
  std::vector<RoutineState*> mine = it->second;
  std::sort(mine.begin(), mine.end(),
            [](const RoutineState* a, const RoutineState* b) { return a->serial < b->serial; });
  // Destroying one frame may stop another routine through its locals, so each entry is checked
  // again.
  for (RoutineState* s : mine)
    if (!s->finished) {
      if (s->running)
        s->stopRequested = true;
      else
        finish(*s);
    }
}

void RoutineScheduler::resumeFixedUpdate() {
  // Counted before the pass, so a wait set during step 5 is satisfied in step 6.
  ++g.fixedSteps;
  runPhase(Wait::Kind::FixedUpdate);
}
void RoutineScheduler::resumeFrame() {
  runPhase(Wait::Kind::NextFrame);
}
void RoutineScheduler::resumeEndOfFrame() {
  runPhase(Wait::Kind::EndOfFrame);
}

void RoutineScheduler::track(std::shared_ptr<AsyncOperation> op) {
  if (op && !op->isDone()) g.tracked.push_back(std::move(op));
}

void RoutineScheduler::pollOperations() {
  // Operations tracked by a poll land past n and are first polled on the next call.
  size_t n = g.tracked.size();
  for (size_t i = 0; i < n; ++i) {
    auto op = g.tracked[i];
    if (!op->isDone()) op->poll();
  }
  std::erase_if(g.tracked, [](const auto& op) { return op->isDone(); });
}

size_t RoutineScheduler::count() {
  return std::count_if(g.routines.begin(), g.routines.end(), [](const auto& s) { return !s->finished; });
}

void RoutineScheduler::clear() {
  // The list is taken out and the scheduler reset first, so finishing works against empty tables.
  // A running routine is only dropped from the list; its frame goes with its state.
  auto routines = std::move(g.routines);
  g = Scheduler{};
  for (auto& s : routines)
    if (!s->running) finish(*s);
  g.dirty = 0;
}

// The callable is a by-value parameter, so the coroutine frame owns it. A step that returns true
// without setting next repeats the previous wait, which starts as the next frame.
Routine routineFromSteps(RoutineStep step) {
  Wait next;
  while (step(next)) co_await next;
}

}  // namespace korva
