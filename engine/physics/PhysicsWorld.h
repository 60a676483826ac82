#pragma once
// The box-overlap step: finds touching collider pairs once per fixed step and reports contacts as
// they begin, persist and end. Engine-internal; game code uses the components and Physics queries.
#include <cstddef>
#include <vector>

namespace korva {

class ColliderBase;

class PhysicsWorld {
 public:
  // Every live collider, 3D and 2D, enabled or not.
  static const std::vector<ColliderBase*>& colliders();
  // Runs one step: collision and trigger events for pairs that began, persist or ended.
  static void step();
  // Live contacts (pairs that touched at the last step).
  static size_t contactCount();
  // Forgets every collider and contact (engine reset).
  static void reset();

 private:
  friend class ColliderBase;
  static void add(ColliderBase* c);
  // Takes a collider out; with exits, its contacts end now with exit events to both sides.
  static void remove(ColliderBase* c, bool exits);
  // Counts a contact that names both colliders (delta +1 or -1).
  static void countContact(ColliderBase* a, ColliderBase* b, int delta);
};

}  // namespace korva
