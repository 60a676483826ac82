#pragma once
// Frame events and script waits: the per-frame driver component that raises the scripts' UpdateBeat,
// LateUpdateBeat and FixedUpdateBeat, and coroutine.start / wait / step / stop, whose Lua coroutines
// run as engine routines of a behaviour the host names.
#include <memory>

#include "binding/State.h"
#include "engine/core/Component.h"

namespace korva {
class GameObject;
}

namespace korva::binding {

// Raises the scripts' frame events from the engine's Update, LateUpdate and FixedUpdate.
class FrameDriver : public Behaviour {
  KORVA_OBJECT(FrameDriver, Behaviour)
 public:
  // Binds the driver to a started state (the base script defines the events it raises).
  void attach(State& state);
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  struct Events;  // the base script's event functions, called every frame (Frame.cpp)
  std::shared_ptr<Events> m_events;
};

// Adds a frame driver bound to state to go and returns it.
FrameDriver* addFrameDriver(State& state, GameObject* go);

// Registers coroutine.start, wait, waitforrealseconds, step, waitforfixedupdate, waitforendofframe and
// stop; the coroutines run as routines of owner (engine-owned when null) and stop when it is destroyed.
void registerWaits(State& state, Behaviour* owner);

}  // namespace korva::binding
