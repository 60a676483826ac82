// The engine reset: every subsystem's state, in one list. Objects go first (their teardown may still
// reach the other subsystems), then each subsystem's state is set back to what a fresh process has.
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/frame/Frame.h"
#include "engine/frame/Player.h"
#include "engine/physics/ColliderPointer.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/TweenRunner.h"
#include "engine/ui/EventSystem.h"

namespace korva {

void resetEngine() {
  RoutineScheduler::clear();
  Lifecycle::clear();
  SceneManager::forgetAll();
  ObjectStore::clear();
  Time::s = {};
  Screen::s = {};
  Application::s.quitRequested = false;
  Application::s.quitCode = 0;
  Input::s = {};
  EventSystem::s = {};
  ColliderPointer::s = {};
  PhysicsWorld::reset();
  TweenRunner::clear();
  frame::clearHooks();
}

}  // namespace korva
