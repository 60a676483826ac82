// PointerEventData for scripts: what a pointer event tells its handler, so scripts can hand one to a
// handler's method (OnPointerClick and the like) themselves.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Camera.h"
#include "engine/ui/EventData.h"

namespace korva::binding {

void wrap_EventData(State& s) {
  using E = PointerEventData;
  beginClass<E>(s, "PointerEventData")
      .constructor<>()
      .field<&E::pointerId>("pointerId")
      .field<&E::position>("position")
      .field<&E::delta>("delta")
      .field<&E::pressPosition>("pressPosition")
      .field<&E::scrollDelta>("scrollDelta")
      .field<&E::clickCount>("clickCount")
      .field<&E::clickTime>("clickTime")
      .field<&E::dragging>("dragging")
      .fieldReadOnly<&E::used>("used")
      .property(
          "pressEventCamera", [](E* e) { return e->pointerPressRaycast.eventCamera; },
          [](E* e, Camera* c) { e->pointerPressRaycast.eventCamera = c; })
      .property(
          "enterEventCamera", [](E* e) { return e->pointerCurrentRaycast.eventCamera; },
          [](E* e, Camera* c) { e->pointerCurrentRaycast.eventCamera = c; })
      .method("Use", [](E* e) { e->Use(); })
      .method("IsPointerMoving", [](E* e) { return e->IsPointerMoving(); });
}

}  // namespace korva::binding
