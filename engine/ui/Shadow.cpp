/*
 * Builds shadows and outlines by pulling the graphic's triangle stream into a list, turning blocks
 * of it into offset copies through ApplyShadow, and writing the list back as the mesh.
 */
#include "engine/ui/Shadow.h"

namespace korva {

void Shadow::markDirty() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void Shadow::setEffectColor(Color c) {
  m_EffectColor = c;
  markDirty();
}

void Shadow::setEffectDistance(Vector2 d) {
  m_EffectDistance = d;
  markDirty();
}

void Shadow::setUseGraphicAlpha(bool v) {
  m_UseGraphicAlpha = v;
  markDirty();
}

void Shadow::ApplyShadow(std::vector<StreamVertex>& verts, Color32 color, int start, int end, float x,
                         float y) const {
  if (start < 0 || end > int(verts.size()) || start >= end) return;
  size_t need = verts.size() + size_t(end - start);
  if (verts.capacity() < need) verts.reserve(need);
  // The moved block stays ahead of the appended originals, so it draws first and lies behind them.
  for (int i = start; i < end; ++i) {
    verts.push_back(verts[size_t(i)]);
    StreamVertex& v = verts[size_t(i)];
    v.position.x += x;
    v.position.y += y;
    Color32 c = color;
    // Alpha 128 on a vertex of alpha 128 gives 128 * 128 / 255 = 64.
    if (m_UseGraphicAlpha) c.a = uint8_t((int(c.a) * int(v.color.a)) / 255);
    v.color = c;
  }
}

void Shadow::ModifyMesh(VertexHelper& vh) {
  if (!isActiveAndEnabled()) return;
  std::vector<StreamVertex> list;
  vh.GetUIVertexStream(list);
  ApplyShadow(list, Color32::from(m_EffectColor), 0, int(list.size()), m_EffectDistance.x,
              m_EffectDistance.y);
  vh.Clear();
  vh.AddUIVertexTriangleStream(list);
}

void Outline::ModifyMesh(VertexHelper& vh) {
  if (!isActiveAndEnabled()) return;
  std::vector<StreamVertex> list;
  vh.GetUIVertexStream(list);
  int n = int(list.size());
  list.reserve(size_t(n) * 5);
  Color32 c = Color32::from(effectColor());
  float dx = effectDistance().x, dy = effectDistance().y;
  // Each call shifts the untouched block the previous one appended: with n = 6 the blocks start at
  // 0, 6, 12 and 18, and the original ends up last, at 24.
  ApplyShadow(list, c, 0, n, dx, dy);
  ApplyShadow(list, c, n, 2 * n, dx, -dy);
  ApplyShadow(list, c, 2 * n, 3 * n, -dx, dy);
  ApplyShadow(list, c, 3 * n, 4 * n, -dx, -dy);
  vh.Clear();
  vh.AddUIVertexTriangleStream(list);
}

}  // namespace korva
