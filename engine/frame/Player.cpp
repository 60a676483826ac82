/*
 * Turns clock readings or given lengths into game time and runs one engine frame on each. Both
 * step overloads end in frame(), which must fill Time::s before frame::run because the phases read
 * it. run() repeats steps until quit is requested or a limit is reached, then delivers the quit
 * event.
 */
#include "engine/frame/Player.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/frame/Frame.h"

namespace korva {

namespace {
class SystemClock : public Clock {
 public:
  double now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};
}  // namespace

std::unique_ptr<Clock> makeSystemClock() {
  return std::make_unique<SystemClock>();
}

Player::Player(std::unique_ptr<Clock> clock) : m_clock(std::move(clock)) {
  MainThread::bindToCurrentThread();
  m_startReal = m_lastReal = m_clock->now();
}

Player::~Player() = default;

void Player::step() {
  double now = m_clock->now();
  double real = now - m_lastReal;
  m_lastReal = now;
  frame(real);
}

void Player::step(double dt) {
  if (auto* manual = dynamic_cast<ManualClock*>(m_clock.get())) manual->advance(dt);
  // Moves the mark up to now, so that a later step() does not count this frame's time again.
  m_lastReal = m_clock->now();
  frame(dt);
}

void Player::frame(double realDelta) {
  Time::State& t = Time::s;
  // A clock that went back counts as 0, and a long stall is cut: with a maximum of 0.1, a 2 s
  // stall advances the game by 0.1 s.
  double unscaled = std::min(std::max(realDelta, 0.0), t.maximumDeltaTime);
  t.unscaledDeltaTime = unscaled;
  t.deltaTime = unscaled * t.timeScale;
  t.time += t.deltaTime;
  t.unscaledTime += unscaled;
  t.realtime = m_clock->now() - m_startReal;
  ++t.frameCount;
  frame::run();
}

int Player::run(long frames, double seconds, double dt, double targetFps) {
  long done = 0;
  while (!Application::quitRequested()) {
    if (frames >= 0 && done >= frames) break;
    // The small tolerance keeps rounding in the summed frame lengths from costing an extra frame.
    if (seconds >= 0 && Time::unscaledTime() >= seconds - 1e-9) break;
    if (dt > 0) {
      step(dt);
    } else {
      double begin = m_clock->now();
      step();
      double budget = targetFps > 0 ? 1.0 / targetFps : 0;
      double spent = m_clock->now() - begin;
      if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
    ++done;
  }
  sendApplicationQuit();
  return Application::quitRequested() ? Application::quitCode() : 0;
}

void Player::sendApplicationQuit() {
  Lifecycle::applicationQuit();
}

}  // namespace korva
