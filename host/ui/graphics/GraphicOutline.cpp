#include "host/ui/graphics/GraphicOutline.h"

#include "engine/scene/Reflection.h"
#include "host/scriptlib/ListPool.h"

namespace korva::host {

void GraphicOutline::ModifyMesh(VertexHelper& vh) {
  if (!isActiveAndEnabled()) return;
  const float dx = effectDistance().x, dy = effectDistance().y;
  if (dx == 0 && dy == 0) return;
  auto list = ListPool<StreamVertex>::Get();
  vh.GetUIVertexStream(*list);
  const int n = int(list->size());
  if (list->capacity() < size_t(n) * 9) list->reserve(size_t(n) * 9);
  const float k = bevelAngleCoefficient;
  const Vector2 offsets[8] = {{dx, dy},  {dx * k, 0},  {dx, -dy},  {0, dy * k},
                              {-dx, dy}, {-dx * k, 0}, {-dx, -dy}, {0, -dy * k}};
  // Each step moves the block that holds the untouched geometry at that moment and appends a copy of it.
  const Color32 color = Color32::from(effectColor());
  for (int i = 0; i < 8; ++i) ApplyShadow(*list, color, i * n, (i + 1) * n, offsets[i].x, offsets[i].y);
  vh.Clear();
  vh.AddUIVertexTriangleStream(*list);
  ListPool<StreamVertex>::Release(std::move(list));
}

void GraphicOutline::registerType() {
  Reflect<GraphicOutline>();
}

}  // namespace korva::host
