/*
 * Decides whether a canvas is raycast by looking for raycasters on its own object first, then on
 * its root's.
 */
#include "engine/ui/GraphicRaycaster.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace korva {

bool GraphicRaycaster::CanvasTakesRaycasts(const Canvas& canvas) {
  const Canvas* root = canvas.rootCanvas();
  for (const Canvas* c : {&canvas, root}) {
    bool carries = false;
    for (Component* component : c->gameObject()->components())
      if (auto* raycaster = objectCast<GraphicRaycaster>(component)) {
        if (raycaster->isActiveAndEnabled()) return true;
        carries = true;
      }
    // Raycasters that are all disabled settle it here, before the root is asked.
    if (carries) return false;
  }
  return true;
}

}  // namespace korva
