#pragma once
// The engine's bookkeeping of behaviour life events: who awakes, enables, starts and updates.
#include <cstddef>
#include <vector>

namespace korva {

class Behaviour;
class GameObject;

class Lifecycle {
 public:
  enum Event { kFixed = 0, kUpdate = 1, kLate = 2 };
  // A behaviour was just attached to its object.
  static void attached(Behaviour* b);
  // Delivers OnEnable / OnDisable for a change of the behaviour's enabled flag.
  static void enabledChanged(Behaviour* b);
  // Recomputes active-in-hierarchy below go and delivers Awake / OnEnable / OnDisable.
  static void refreshActive(GameObject* go);
  // Delivers OnDisable and OnDestroy to a behaviour being destroyed.
  static void destroying(Behaviour* b);
  // The behaviour has no code for this per-frame event: stop calling it.
  static void notImplemented(Behaviour* b, Event e);

  static void runPendingStarts();
  static void fixedUpdate();
  static void update();
  static void lateUpdate();
  static void applicationQuit();
  // Behaviours that receive Update.
  static size_t updatingCount();
  static void clear();

 private:
  static void enable(Behaviour* b);
  static void disable(Behaviour* b);
  static void list(Behaviour* b);
  static void unlist(Behaviour* b);
  static void unlist(Behaviour* b, Event e);
  static void compact(Event e);
  static void run(Event e);
};

}  // namespace korva
