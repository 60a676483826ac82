#pragma once
// Mouse and touch on colliders: each frame, once input is applied, the pointer (the first touch, else the
// mouse) is cast from the main camera through the colliders, and the behaviours of the collider's object
// hear OnMouseEnter / Over / Exit while hovering, OnMouseDown on a press over it, OnMouseDrag on each
// frame the press is held and the pointer moved, and OnMouseUp on release (to the pressed object,
// wherever the pointer is), followed by OnMouseUpAsButton when released over the same collider.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace korva {

class Camera;
class ColliderBase;

class ColliderPointer {
 public:
  // The collider under a screen point seen by the camera: the nearest of the first 3D collider the
  // camera's ray enters and the first 2D collider it crosses in that collider's plane, on the layers
  // the camera sees (except "Ignore Raycast"), within the camera's clip range; nullptr for none.
  static ColliderBase* pick(const Camera& camera, Vector2 screenPoint);
  // Runs the frame's pointer pass (the frame calls it once a frame, after input is applied).
  static void update();

  // The hovered and pressed colliders; the engine reset sets them back with `s = {}`.
  struct State {
    Ref<ColliderBase> hovered;
    Ref<ColliderBase> pressed;
    Vector2 last;  // pointer position at the press or the last drag
  };
  static State s;
};

}  // namespace korva
