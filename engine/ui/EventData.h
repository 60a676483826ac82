#pragma once
// What a pointer event tells its handler, and the handler kinds a component implements to receive them.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace korva {

class Camera;
class Graphic;

// The topmost graphic under a pointer.
struct RaycastResult {
  Ref<GameObject> gameObject;
  Graphic* graphic = nullptr;
  const Camera* eventCamera = nullptr;  // nullptr for an overlay canvas
  int sortingLayer = 0, sortingOrder = 0, depth = 0;
  Vector2 screenPosition;
  bool isValid() const { return bool(gameObject); }
};

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

// One pointer (a finger, or the mouse as pointer 0) as the event system last saw it.
struct PointerEventData {
  int pointerId = 0;
  PointerButton button = PointerButton::Left;
  Vector2 position, delta, pressPosition;
  Vector2 scrollDelta;
  int clickCount = 0;
  float clickTime = 0;  // unscaled time of the last click
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  Ref<GameObject> pointerEnter;   // the object under the pointer that received enter
  Ref<GameObject> pointerPress;   // the object that received down (and will receive click)
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> pointerDrag;    // the object that receives the drag events
  RaycastResult pointerCurrentRaycast, pointerPressRaycast;
  bool used = false;
  // Marks the event as handled.
  void Use() { used = true; }
  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

// Handler kinds: a component that derives from one receives that event for its object and, when no
// object below handles it, for the objects below it in the hierarchy.
struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IDropHandler {
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData& e) = 0;
};
struct IScrollHandler {
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};
// A component that decides, per point, whether its object's graphic takes a raycast (false lets the
// press through to what lies below).
struct ICanvasRaycastFilter {
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};
// Told when its object becomes the event system's selected object, and when it stops being it.
struct ISelectHandler {
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
struct IDeselectHandler {
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

}  // namespace korva
