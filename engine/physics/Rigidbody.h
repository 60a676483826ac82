#pragma once
// Rigid bodies mark which colliders take part in contact events. There are no dynamics: bodies move
// only by their transforms, so the flags below select what is reported, not how anything moves.
#include "engine/core/Component.h"
#include "engine/core/Describe.h"

namespace korva {

class Rigidbody : public Component {
  KORVA_OBJECT(Rigidbody, Component)
 public:
  // Kept for game code that sets it; with no dynamics it changes no event.
  bool isKinematic() const { return m_isKinematic; }
  void setIsKinematic(bool v) { m_isKinematic = v; }
  // When false the body's colliders leave the physics step (queries still see them).
  bool detectCollisions() const { return m_detectCollisions; }
  void setDetectCollisions(bool v) { m_detectCollisions = v; }

  template <class D>
  static void describe(D& d) {
    d.property("isKinematic", getter<&Rigidbody::isKinematic>, setter<&Rigidbody::setIsKinematic>)
        .prefab("isKinematic");
    d.property("detectCollisions", getter<&Rigidbody::detectCollisions>,
               setter<&Rigidbody::setDetectCollisions>)
        .prefab("detectCollisions");
  }

 private:
  bool m_isKinematic = false;
  bool m_detectCollisions = true;
};

class Rigidbody2D : public Component {
  KORVA_OBJECT(Rigidbody2D, Component)
 public:
  // Kept for game code that sets it; with no dynamics it changes no event.
  bool isKinematic() const { return m_isKinematic; }
  void setIsKinematic(bool v) { m_isKinematic = v; }
  // When false the body and its colliders leave the physics step and the queries.
  bool simulated() const { return m_simulated; }
  void setSimulated(bool v) { m_simulated = v; }

  template <class D>
  static void describe(D& d) {
    d.property("isKinematic", getter<&Rigidbody2D::isKinematic>, setter<&Rigidbody2D::setIsKinematic>)
        .prefab("isKinematic");
    d.property("simulated", getter<&Rigidbody2D::simulated>, setter<&Rigidbody2D::setSimulated>)
        .prefab("simulated");
  }

 private:
  bool m_isKinematic = false;
  bool m_simulated = true;
};

}  // namespace korva
