/*
 * Drives the engine frame by frame: run repeats step, and step hands a time delta to frame, which
 * updates the global Time state and then runs the phases in a fixed order. Other code joins in
 * through hooks, kept in one process-wide list that every Player shares. That list has no lock, so
 * hooks must be added, removed and run on one thread.
 */
#include "engine/core/Player.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Application.h"
#include "engine/core/Guard.h"
#include "engine/core/Input.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/MainThread.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/TweenRunner.h"

namespace korva {

namespace {
class SystemClock : public Clock {
 public:
  double now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

struct Hook {
  int id;
  FramePhase phase;
  std::function<void()> fn;
};
// Never destroyed: a renderer torn down by a static destructor still removes its hook at exit.
std::vector<Hook>& hooks() {
  static auto* h = new std::vector<Hook>;
  return *h;
}
int g_nextHook = 1;

void runHooks(FramePhase phase) {
  // Iterating a copy lets a hook add or remove hooks; one removed meanwhile still runs this time,
  // and one added waits for the phase's next run.
  auto copy = hooks();
  for (auto& h : copy)
    if (h.phase == phase) invokeGuarded(h.fn);
}
}  // namespace

std::unique_ptr<Clock> makeSystemClock() {
  return std::make_unique<SystemClock>();
}

Player::Player(std::unique_ptr<Clock> clock) : m_clock(std::move(clock)) {
  MainThread::bindToCurrentThread();
  m_startReal = m_lastReal = m_clock->now();
}

Player::~Player() = default;

int Player::addHook(FramePhase phase, std::function<void()> fn) {
  hooks().push_back({g_nextHook, phase, std::move(fn)});
  return g_nextHook++;
}

void Player::removeHook(int id) {
  std::erase_if(hooks(), [id](const Hook& h) { return h.id == id; });
}

void Player::step() {
  double now = m_clock->now();
  double real = now - m_lastReal;
  m_lastReal = now;
  frame(real);
}

void Player::step(double dt) {
  if (auto* manual = dynamic_cast<ManualClock*>(m_clock.get())) manual->advance(dt);
  // Resynchronised so that a later step() does not count this time again.
  m_lastReal = m_clock->now();
  frame(dt);
}

void Player::frame(double realDelta) {
  Time::State& t = Time::s;
  // Capping a long stall also limits how many fixed steps the loop below must catch up.
  double unscaled = std::min(std::max(realDelta, 0.0), t.maximumDeltaTime);
  t.unscaledDeltaTime = unscaled;
  t.deltaTime = unscaled * t.timeScale;
  t.time += t.deltaTime;
  t.unscaledTime += unscaled;
  t.realtime = m_clock->now() - m_startReal;
  ++t.frameCount;

  MainThread::drain();
  runHooks(FramePhase::Input);
  Lifecycle::runPendingStarts();

  // Fixed steps catch game time up in steps of fixedDeltaTime.
  double frameDelta = t.deltaTime;
  // With fixedDeltaTime 0.02 and frames of 0.05 from zero, the first frame runs two steps and
  // carries 0.01 over, and the second runs three. The 1e-9 keeps rounding from delaying the last
  // one.
  while (t.fixedDeltaTime > 0 && t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9) {
    t.fixedTime += t.fixedDeltaTime;
    t.inFixedStep = true;
    t.deltaTime = t.fixedDeltaTime;
    Lifecycle::fixedUpdate();
    runHooks(FramePhase::Physics);
    RoutineScheduler::resumeFixedUpdate();
    t.inFixedStep = false;
  }
  // Update and the tweens need the frame's delta, not the fixed step's.
  t.deltaTime = frameDelta;

  Lifecycle::runPendingStarts();
  Lifecycle::update();
  TweenRunner::update(t.deltaTime, t.unscaledDeltaTime);
  RoutineScheduler::pollOperations();
  RoutineScheduler::resumeFrame();
  Lifecycle::lateUpdate();
  runHooks(FramePhase::UILayout);
  runHooks(FramePhase::GUI);
  runHooks(FramePhase::Render);
  runHooks(FramePhase::Audio);
  AudioEngine::frame(t.unscaledDeltaTime);
  RoutineScheduler::resumeEndOfFrame();
  // Freeing comes last, so objects destroyed during the frame keep their memory through the phases
  // above.
  ObjectStore::flush();
}

int Player::run(long frames, double seconds, double dt, double targetFps) {
  long done = 0;
  while (!Application::quitRequested()) {
    if (frames >= 0 && done >= frames) break;
    // A negative limit means none. The tolerance ends ten steps of 0.1 at 1 second, although their
    // sum falls just short of it.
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
  // Read after the quit notice, so a quit requested during it still sets the code.
  return Application::quitRequested() ? Application::quitCode() : 0;
}

void Player::sendApplicationQuit() {
  Lifecycle::applicationQuit();
}

// Objects are freed without their teardown running, and the hook list is left as it is.
void resetEngine() {
  RoutineScheduler::clear();
  Lifecycle::clear();
  SceneManager::forgetAll();
  ObjectStore::clear();
  Time::s = Time::State{};
  Screen::s = Screen::State{};
  Application::s.quitRequested = false;
  Application::s.quitCode = 0;
  Input::reset();
  PhysicsWorld::reset();
  TweenRunner::clear();
}

}  // namespace korva
