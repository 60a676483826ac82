/*
 * Runs one tween's life: settings, controls, the step for each frame and the end. Public setters
 * and controls call settle first, so that a time held by the runner's quick pass is back in
 * m_elapsed before anything changes. Stepping, jumping and completing all go through place, which
 * turns seconds of play into a loop and a progress, renders, fires callbacks and hands the end of
 * the last loop to finish. begin must have run before the first place.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <limits>

#include "engine/tween/Sequence.h"
#include "engine/tween/TweenRunner.h"

namespace korva {

Tween& Tween::SetEase(Ease ease) {
  settle();
  m_ease = ease;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  settle();
  // Any negative count becomes -1 and 0 becomes 1, so m_loops is never 0 and locate can use
  // m_loops - 1 as the last loop.
  m_loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
  m_loopType = type;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  settle();
  m_delay = seconds > 0 ? seconds : 0;
  // Once the tween has begun, a new delay matters only to a later Restart.
  if (!m_begun) m_delayLeft = m_delay;
  return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
  settle();
  m_unscaled = unscaledTime;
  return *this;
}

Tween& Tween::SetTarget(Object* target) {
  settle();
  extras().target = target;
  // Kept apart from the reference so that targetGone can tell a destroyed target from one never
  // set.
  m_hasTarget = target != nullptr;
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  settle();
  m_relative = relative;
  return *this;
}

Tween& Tween::OnUpdate(Callback fn) {
  settle();
  // An empty function clears the callback, but the Extras stays, and passLoop turns down a tween
  // that has one.
  extras().onUpdate = fn ? std::make_shared<const Callback>(std::move(fn)) : nullptr;
  return *this;
}

Tween& Tween::OnStepComplete(Callback fn) {
  settle();
  extras().onStep = fn ? std::make_shared<const Callback>(std::move(fn)) : nullptr;
  return *this;
}

Tween& Tween::OnComplete(Callback fn) {
  settle();
  extras().onComplete = fn ? std::make_shared<const Callback>(std::move(fn)) : nullptr;
  return *this;
}

Tween& Tween::OnKill(Callback fn) {
  settle();
  extras().onKill = fn ? std::make_shared<const Callback>(std::move(fn)) : nullptr;
  return *this;
}

float Tween::Duration(bool includeLoops) const {
  if (!includeLoops) return m_duration;
  return m_loops < 0 ? -1.f : m_duration * float(m_loops);
}

double Tween::elapsedNow() const {
  return m_quick >= 0 ? TweenRunner::quickElapsed(m_quick) : m_elapsed;
}

void Tween::leaveQuick() {
  TweenRunner::release(*this);
}

float Tween::Elapsed(bool includeLoops) const {
  double elapsed = elapsedNow();
  if (includeLoops || m_duration <= 0) return float(elapsed);
  // finish leaves the count at m_loops, hence the cap: with 3 loops of 2 s, the finished tween
  // gives 6 - 2 * 2 = 2, not 0.
  double loopStart = double(m_duration) * std::min(m_completedLoops, m_loops < 0 ? m_completedLoops : m_loops - 1);
  return float(elapsed - loopStart);
}

void Tween::fire(Shared Extras::*which) {
  if (!m_extras) return;
  Shared keep = (*m_extras).*which;
  if (keep && *keep) (*keep)();
}

// With 3 loops of 2 s, 5 gives loop 2 at t 0.5, and 7 is held at 6, giving loop 2 at t 1. With no
// duration t stays 1.
Tween::Position Tween::locate(double elapsed) const {
  const double d = m_duration;
  const double total = m_loops < 0 ? std::numeric_limits<double>::infinity() : d * m_loops;
  Position p;
  if (elapsed < 0) elapsed = 0;
  p.end = elapsed >= total;
  if (p.end) elapsed = total;
  p.elapsed = elapsed;
  if (d > 0) {
    p.loop = int(std::floor(elapsed / d));
    p.t = float((elapsed - p.loop * d) / d);
    if (m_loops >= 0 && p.loop >= m_loops) {
      p.loop = m_loops - 1;
      p.t = 1;
    }
  } else if (m_loops >= 0) {
    p.loop = m_loops - 1;
  }
  return p;
}

void Tween::enterLoop(const Position& p) {
  const double d = m_duration;
  // Remember the loop being played for the quick path; the end of the last loop is outside it.
  m_backwards = m_loopType == LoopType::Yoyo && (p.loop % 2) == 1;
  m_loopStart = d > 0 && p.t < 1 ? d * p.loop : -1;
  m_inverse = d > 0 ? float(1 / d) : 0;
}

bool Tween::passLoop(double elapsed, Position& p) {
  if (m_extras || m_duration <= 0) return false;
  p = locate(elapsed);
  // Just short of a loop's end, t can round up to 1 as a float; that frame is left to place.
  if (p.end || p.t >= 1) return false;
  m_elapsed = p.elapsed;
  m_completedLoops = p.loop;
  enterLoop(p);
  return true;
}

void Tween::place(double elapsed) {
  const double d = m_duration;
  // Most frames stay inside the loop of the last placement: no loop bookkeeping, no completion check.
  if (m_loopStart >= 0 && elapsed >= m_loopStart && elapsed < m_loopStart + d) {
    m_elapsed = elapsed;
    float t = float(elapsed - m_loopStart) * m_inverse;
    render(m_backwards ? 1 - t : t, m_completedLoops);
    if (m_extras) fire(&Extras::onUpdate);
    return;
  }
  Position p = locate(elapsed);
  if (p.end && m_complete) return;  // already at the end (a sequence places finished children again)
  m_complete = false;
  m_elapsed = p.elapsed;
  // Loops passed since the last placement end with their step callback (a rewind just resets the count).
  if (p.loop < m_completedLoops) m_completedLoops = p.loop;
  // The last loop has no step: jumping from the start to the end of 3 loops fires onStep twice,
  // then onComplete.
  while (m_completedLoops < p.loop && !m_killed) {
    ++m_completedLoops;
    fire(&Extras::onStep);
  }
  if (m_killed) return;
  enterLoop(p);
  render(m_backwards ? 1 - p.t : p.t, p.loop);
  fire(&Extras::onUpdate);
  // onUpdate may have killed the tween, and finishing it then would fire onComplete after onKill.
  if (!m_killed && p.end) finish();
}

void Tween::finish() {
  m_complete = true;
  m_completedLoops = m_loops;
  fire(&Extras::onComplete);
  // Inside a sequence a finished tween stays, so that a loop of the sequence can play it again.
  if (!m_inSequence && !m_killed) {
    // Set before the callback, so that a Kill called from onKill returns at once.
    m_killed = true;
    TweenRunner::noteEnded();
    killChildren();
    fire(&Extras::onKill);
  }
}

bool Tween::advance(double dt) {
  settle();
  if (m_killed) return false;
  if (targetGone()) {
    Kill(false);
    return false;
  }
  if (m_paused || m_complete) return true;
  if (m_delayLeft > 0) {
    m_delayLeft -= float(dt);
    if (m_delayLeft > 0) return true;
    // The overshoot is played: 0.1 s of delay left and a 0.25 s step give 0.15 s of play.
    dt = -double(m_delayLeft);
    m_delayLeft = 0;
  }
  if (!m_begun) {
    m_begun = true;
    begin();
  }
  place(m_elapsed + dt);
  return !m_killed;
}

void Tween::Kill(bool complete) {
  settle();
  if (m_killed) return;
  if (complete && !m_complete && m_loops >= 0 && !targetGone()) {
    if (!m_begun) {
      m_begun = true;
      begin();
    }
    m_delayLeft = 0;
    place(double(m_duration) * m_loops);
    // Outside a sequence, place has already finished the tween and fired onKill; inside one it is
    // still alive here.
    if (m_killed) return;
  }
  m_killed = true;
  TweenRunner::noteEnded();
  killChildren();
  fire(&Extras::onKill);
}

void Tween::Complete() {
  settle();
  if (m_killed || m_complete || m_loops < 0) return;
  if (!m_begun) {
    m_begun = true;
    begin();
  }
  m_delayLeft = 0;
  place(double(m_duration) * m_loops);
}

void Tween::Pause() {
  settle();
  m_paused = true;
}

void Tween::Play() {
  settle();
  m_paused = false;
}

void Tween::Restart() {
  settle();
  if (m_killed) return;
  m_complete = false;
  m_paused = false;
  m_delayLeft = m_delay;
  m_completedLoops = 0;
  m_elapsed = 0;
  m_loopStart = -1;
  // begin isn't run again, so the start values of the first run are kept. The start state shows at
  // once, even while the delay runs.
  if (m_begun) place(0);
}

void Tween::Goto(float seconds) {
  settle();
  if (m_killed) return;
  m_loopStart = -1;
  if (!m_begun) {
    m_begun = true;
    begin();
  }
  m_delayLeft = 0;
  // Otherwise place would return early when a finished tween is sent to its end again.
  m_complete = false;
  place(seconds);
}

}  // namespace korva
