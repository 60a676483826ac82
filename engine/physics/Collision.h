#pragma once
// What a behaviour learns about a collision: the other collider, its object and body, and the contact.
#include "engine/core/Math.h"

namespace korva {

class ColliderBase;
class Component;
class GameObject;
class Transform;

// One point of contact. The step reports the centre of the two boxes' overlap.
struct ContactPoint {
  Vector3 point;
  // Points from the other collider towards this one, along the axis of least overlap.
  Vector3 normal;
  ColliderBase* thisCollider = nullptr;
  ColliderBase* otherCollider = nullptr;
  // Negative overlap depth along the normal.
  float separation = 0;
};

struct Collision {
  ColliderBase* collider = nullptr;  // the other collider
  GameObject* gameObject = nullptr;  // the other collider's object
  Transform* transform = nullptr;    // and its transform
  Component* rigidbody = nullptr;    // the other collider's Rigidbody / Rigidbody2D, or nullptr
  // Bodies move only by their transforms, so this is zero.
  Vector3 relativeVelocity;
  // One contact while touching; none in the exit event.
  int contactCount = 0;
  ContactPoint contact;
  // The contact at an index below contactCount (the single contact).
  const ContactPoint& GetContact(int /*index*/) const { return contact; }
};

}  // namespace korva
