// One frame of the engine: the ordered phase table. Every subsystem's per-frame work is called from
// here, so the order is written once and no subsystem registers itself into the frame.
#include "engine/frame/Frame.h"

#include <algorithm>
#include <span>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Guard.h"
#include "engine/core/Input.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/MainThread.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/gui/GuiSystem.h"
#include "engine/physics/ColliderPointer.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/TweenRunner.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"

namespace korva::frame {

namespace {
struct Hook {
  int id;
  FramePhase phase;
  std::function<void()> fn;
};
struct Hooks {
  std::vector<Hook> list;
  int nextId = 1;
};
// Never destroyed: an owner torn down by a static destructor still removes its hook at exit.
Hooks& hooks() {
  static auto* h = new Hooks;
  return *h;
}

// The hooks of a phase, as a row of the tables below.
template <FramePhase P>
void hooksOf() {
  runHooks(P);
}

struct Phase {
  const char* name;
  void (*run)();
};

void runPhases(std::span<const Phase> phases) {
  for (const Phase& phase : phases) phase.run();
}

// One fixed step.
constexpr Phase kFixedStep[] = {
    {"fixed update", Lifecycle::fixedUpdate},
    {"physics step: collision and trigger events", PhysicsWorld::step},
    {"physics hooks", hooksOf<FramePhase::Physics>},
    {"routines waiting for the fixed step", RoutineScheduler::resumeFixedUpdate},
};

// Fixed steps catch game time up in steps of fixedDeltaTime; deltaTime reads as the step inside them.
void fixedSteps() {
  Time::State& t = Time::s;
  double frameDelta = t.deltaTime;
  while (t.fixedDeltaTime > 0 && t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9) {
    t.fixedTime += t.fixedDeltaTime;
    t.inFixedStep = true;
    t.deltaTime = t.fixedDeltaTime;
    runPhases(kFixedStep);
    t.inFixedStep = false;
  }
  t.deltaTime = frameDelta;
}

void drainMainThread() {
  MainThread::drain();
}

void updateTweens() {
  TweenRunner::update(Time::deltaTime(), Time::unscaledDeltaTime());
}

void render() {
  if (RenderSystem* renderer = RenderSystem::current()) renderer->renderFrame();
}

void mixAudio() {
  AudioEngine::frame(Time::unscaledDeltaTime());
}

// The frame, in order.
constexpr Phase kFrame[] = {
    {"work posted from other threads", drainMainThread},
    {"input hooks: a window's events, a recorded script", hooksOf<FramePhase::Input>},
    {"input: the queued events applied", Input::beginFrame},
    {"event system: UI pointer events", EventSystem::Process},
    {"collider pointer: mouse events on colliders", ColliderPointer::update},
    {"starts", Lifecycle::runPendingStarts},
    {"fixed steps", fixedSteps},
    {"starts of behaviours made in fixed steps", Lifecycle::runPendingStarts},
    {"update", Lifecycle::update},
    {"tweens", updateTweens},
    {"asynchronous operations done", RoutineScheduler::pollOperations},
    {"routines", RoutineScheduler::resumeFrame},
    {"late update", Lifecycle::lateUpdate},
    {"UI layout and mesh rebuild", UISystem::Update},
    {"UI layout hooks", hooksOf<FramePhase::UILayout>},
    {"GUI pass: OnGUI of the GUI behaviours, the overlay's list", GuiSystem::pass},
    {"render", render},
    {"render hooks", hooksOf<FramePhase::Render>},
    {"audio hooks", hooksOf<FramePhase::Audio>},
    {"audio: the frame's sound mixed", mixAudio},
    {"end-of-frame routines", RoutineScheduler::resumeEndOfFrame},
    {"deferred destroys", ObjectStore::flush},
};
}  // namespace

void run() {
  runPhases(kFrame);
}

void runHooks(FramePhase phase) {
  // A copy: a hook may add or remove hooks.
  std::vector<Hook> copy = hooks().list;
  for (Hook& h : copy)
    if (h.phase == phase) invokeGuarded(h.fn);
}

void clearHooks() {
  hooks().list.clear();
}

}  // namespace korva::frame

namespace korva {

int Player::addHook(FramePhase phase, std::function<void()> fn) {
  frame::Hooks& h = frame::hooks();
  h.list.push_back({h.nextId, phase, std::move(fn)});
  return h.nextId++;
}

void Player::removeHook(int id) {
  std::erase_if(frame::hooks().list, [id](const frame::Hook& h) { return h.id == id; });
}

}  // namespace korva
