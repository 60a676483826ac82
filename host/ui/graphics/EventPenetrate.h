#pragma once
// The guidance mask's raycast filter: a press inside the target image's rectangle passes through the
// mask to the element below; every other press on the mask is caught by it.
#include "engine/core/Component.h"
#include "engine/ui/EventData.h"

namespace korva {
class Image;
}

namespace korva::host {

class EventPenetrate : public Behaviour, public ICanvasRaycastFilter {
  KORVA_OBJECT(EventPenetrate, Behaviour)
 public:
  // Serialised field, for prefabs: "target".
  Ref<Image> target;  // the image whose rectangle lets presses through; none catches every press

  // False (the press passes through) inside the target's rectangle as seen through the camera.
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

  // Registers the component type and its serialised field (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.prefabField("target", member<&EventPenetrate::target>);
  }
};

}  // namespace korva::host
