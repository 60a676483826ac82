#pragma once
// Pointer input becomes UI events: every frame each pointer (a touch, or the mouse as pointer 0) is
// raycast through the canvases, and enter, exit, down, up, click, potential drag, begin drag (past the
// drag threshold), drag, end drag, drop and scroll go to the nearest handler up the hierarchy.
#include <map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/EventData.h"

namespace korva {

class EventSystem {
 public:
  // Every graphic under a screen point that takes raycasts, topmost first: canvases by sorting (overlay
  // above camera canvases, then sorting layer and order), then hierarchy order inside a canvas.
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
  // Processes this frame's pointers (the frame calls it once a frame, after input is applied).
  static void Process();
  // Pixels a pointer moves from its press before a drag begins.
  static float pixelDragThreshold();
  static void setPixelDragThreshold(float pixels);
  // The state of a pointer (nullptr when it is not down or tracked).
  static const PointerEventData* pointer(int pointerId);
  // The selected object, which keyboard-driven widgets act on: a press selects the nearest select
  // handler at or above the object pressed, and a press on anything else selects nothing.
  static GameObject* currentSelectedGameObject();
  // Selects an object (nullptr: none): the old one is told OnDeselect, then the new one OnSelect.
  static void SetSelectedGameObject(GameObject* go);

  // The pointers, the selection and the settings; the engine reset sets them back with `s = {}`.
  struct State {
    std::map<int, PointerEventData> pointers;
    float dragThreshold = 10;
    Ref<GameObject> selected;
    bool selecting = false;
  };
  static State s;
};

// Finds the nearest component of handler kind H on go or above it that is enabled; nullptr if none.
template <class H>
H* findHandler(GameObject* go);
// The object of the nearest handler of kind H at or above go (nullptr if none).
template <class H>
GameObject* handlerObject(GameObject* go);

}  // namespace korva
