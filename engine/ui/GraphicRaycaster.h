#pragma once
// The component by which a canvas takes pointer raycasts. A canvas that carries graphic raycasters (on
// its own object, or for a nested canvas without any, on its root's) is raycast only while one of them
// is enabled, once however many it carries; a canvas that carries none is raycast as well, so a UI made
// without them keeps working.
#include "engine/core/Component.h"

namespace korva {

class Canvas;

class GraphicRaycaster : public Behaviour {
  KORVA_OBJECT(GraphicRaycaster, Behaviour)
 public:
  // True when the event system raycasts the canvas's graphics (see above).
  static bool CanvasTakesRaycasts(const Canvas& canvas);
};

}  // namespace korva
