/*
 * Turns engine callbacks into text so a test can compare whole sequences of physics and pointer
 * events. box() builds an object with a collider, an optional body and a Listener, whose callbacks
 * append to the shared g_physicsLog. step() empties that log, runs a frame and returns a copy of
 * what was added. All listeners share the one log, so entries from different objects stand in the
 * order their callbacks ran.
 */
#pragma once
// Boxes with listeners that log every physics and pointer event as "<object>.<event>(<other>)".
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {

inline std::vector<std::string> g_physicsLog;

class Listener : public Behaviour {
  KORVA_OBJECT(Listener, Behaviour)
 public:
  Collision lastCollision;
  // OnMouseOver counts here instead of logging, so a pointer resting on a box does not fill the
  // log.
  int overFrames = 0;
  void OnCollisionEnter(const Collision& c) override { collision("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { collision("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { collision("CollisionExit", c); }
  void OnTriggerEnter(Component* other) override { note("TriggerEnter", other); }
  void OnTriggerStay(Component* other) override { note("TriggerStay", other); }
  void OnTriggerExit(Component* other) override { note("TriggerExit", other); }
  void OnMouseDown() override { note("MouseDown"); }
  void OnMouseDrag() override { note("MouseDrag"); }
  void OnMouseUp() override { note("MouseUp"); }
  void OnMouseUpAsButton() override { note("MouseUpAsButton"); }
  void OnMouseEnter() override { note("MouseEnter"); }
  void OnMouseOver() override { ++overFrames; }
  void OnMouseExit() override { note("MouseExit"); }

 private:
  // Keeps the whole collision for tests to inspect, while the log gets only the other collider's
  // name. The next enter, stay or exit overwrites it.
  void collision(const char* event, const Collision& c) {
    lastCollision = c;
    note(event, c.collider);
  }
  // Without another component the parentheses are left out: a.CollisionEnter(b), but a.MouseDown.
  void note(const char* event, Component* other = nullptr) {
    std::string entry = name() + "." + event;
    if (other) entry += "(" + other->name() + ")";
    g_physicsLog.push_back(entry);
  }
};

using EventLog = std::vector<std::string>;

class PhysicsTest : public EngineTest {
 protected:
  // The log outlives each test object, so entries of an earlier test must go before this one
  // starts.
  PhysicsTest() { g_physicsLog.clear(); }

  enum class Dim { D2, D3 };
  // A unit box (or the given size) with a listener; body adds a Rigidbody / Rigidbody2D.
  GameObject* box(const std::string& name, Vector3 position, Dim dim, bool trigger, bool body,
                  Vector3 size = {1, 1, 1}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->setPosition(position);
    ColliderBase* c;
    if (dim == Dim::D2) {
      auto* b = go->AddComponent<BoxCollider2D>();
      // A 2D box has no depth, so size.z is dropped.
      b->setSize({size.x, size.y});
      c = b;
    } else {
      auto* b = go->AddComponent<BoxCollider>();
      b->setSize(size);
      c = b;
    }
    c->setIsTrigger(trigger);
    if (body && dim == Dim::D2) go->AddComponent<Rigidbody2D>();
    if (body && dim == Dim::D3) go->AddComponent<Rigidbody>();
    go->AddComponent<Listener>();
    return go;
  }
  // One frame holding exactly one fixed step; returns what it logged.
  EventLog step() {
    g_physicsLog.clear();
    frames(1, 0.02);
    return g_physicsLog;
  }
};

}  // namespace korva::test
