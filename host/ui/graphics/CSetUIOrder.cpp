#include "host/ui/graphics/CSetUIOrder.h"

#include "engine/core/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"

namespace korva::host {

void CSetUIOrder::Start() {
  Canvas* canvas = GetComponent<Canvas>();
  if (!canvas) canvas = gameObject()->AddComponent<Canvas>();
  // Always a new one, even beside an existing raycaster: the canvas is raycast once all the same.
  gameObject()->AddComponent<GraphicRaycaster>();
  canvas->setOverrideSorting(true);
  canvas->setSortingOrder(m_order);
  canvas->setSortingLayerName("uiLayer");
}

void CSetUIOrder::registerType() {
  Reflect<CSetUIOrder>();
}

}  // namespace korva::host
