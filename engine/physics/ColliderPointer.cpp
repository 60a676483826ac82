/*
 * Turns the frame's pointer into mouse events for the behaviours on the collider under it. An
 * update reads the pointer, picks a collider through the main camera, settles the hover events and
 * then handles press, drag or release. The hovered and pressed colliders and the last position
 * carry over between frames in the shared state, which is changed before the matching events are
 * sent, so a handler already sees the new state.
 */
#include "engine/physics/ColliderPointer.h"

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/core/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics.h"

namespace korva {

ColliderPointer::State ColliderPointer::s;

namespace {

// Loops over a copy of the component list, so handlers may add or remove components without
// disturbing the iteration; the checks run just before each call, so a behaviour disabled by an
// earlier handler is skipped.
void send(ColliderBase* c, void (Behaviour::*event)()) {
  if (!c || c->isDestroyed() || !c->gameObject()) return;
  std::vector<Component*> comps = c->gameObject()->components();
  for (Component* comp : comps)
    if (auto* b = objectCast<Behaviour>(comp); b && !b->isDestroyed() && b->isActiveAndEnabled())
      invokeGuarded([&] { (b->*event)(); });
}

struct Pointer {
  bool present = false;
  Vector2 position;
  bool down = false, held = false, up = false;
};

Pointer readPointer() {
  Pointer p;
  if (Input::touchCount() > 0) {
    const Touch& t = Input::touches().front();
    bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    return {true, t.position, t.phase == TouchPhase::Began, !ended, ended};
  }
  if (Input::mousePresent()) {
    Vector3 m = Input::mousePosition();
    return {
        true, {m.x, m.y}, Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)};
  }
  return p;
}
}  // namespace

ColliderBase* ColliderPointer::pick(const Camera& camera, Vector2 screenPoint) {
  Ray ray = camera.ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
  float range = camera.farClipPlane() - camera.nearClipPlane();
  int mask = camera.cullingMask() & kDefaultRaycastLayers;
  RaycastHit hit3;
  RaycastHit2D hit2;
  bool got3 = Physics::Raycast(ray, hit3, range, mask);
  bool got2 = Physics2D::GetRayIntersection(ray, hit2, range, mask);
  // On equal distances the 3D collider wins.
  if (got3 && (!got2 || hit3.distance <= hit2.distance)) return hit3.collider;
  return got2 ? hit2.collider : nullptr;
}

void ColliderPointer::update() {
  Pointer p = readPointer();
  // With no pointer or no main camera the hit is null, so the collider hovered until now still
  // gets its exit event.
  Camera* camera = p.present ? Camera::main() : nullptr;
  ColliderBase* hit = camera ? pick(*camera, p.position) : nullptr;

  ColliderBase* hovered = s.hovered.get();
  if (hit != hovered) {
    s.hovered = hit;
    send(hovered, &Behaviour::OnMouseExit);
    send(hit, &Behaviour::OnMouseEnter);
  } else {
    send(hit, &Behaviour::OnMouseOver);
  }

  if (p.down) {
    s.pressed = hit;
    s.last = p.position;
    send(hit, &Behaviour::OnMouseDown);
    return;
  }
  ColliderBase* pressed = s.pressed.get();
  if (!pressed) return;
  if (p.up) {
    s.pressed = nullptr;
    send(pressed, &Behaviour::OnMouseUp);
    if (hit == pressed) send(pressed, &Behaviour::OnMouseUpAsButton);
  } else if (p.held && p.position != s.last) {
    s.last = p.position;
    send(pressed, &Behaviour::OnMouseDrag);
  } else if (!p.held) {
    // The pointer went away without a release (the mouse button state was reset).
    s.pressed = nullptr;
  }
}

}  // namespace korva
