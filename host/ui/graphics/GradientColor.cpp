/*
 * Multiplies a graphic's vertex colours by a gradient while its mesh is being built. ModifyMesh
 * unpacks the mesh into a triangle list, ModifyVertices recolours it by position, and the list
 * replaces the old geometry. Refresh marks the vertices dirty so that changed settings are
 * applied.
 */
#include "host/ui/graphics/GradientColor.h"

#include <algorithm>

#include "engine/scene/Reflection.h"

namespace korva::host {

namespace {
Color lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Where v lies between lo and lo + size, clamped to 0..1; 0 over no size.
float along(float v, float lo, float size) {
  return size > 0 ? std::clamp((v - lo) / size, 0.f, 1.f) : 0.f;
}
}  // namespace

void GradientColor::Refresh() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void GradientColor::ModifyMesh(VertexHelper& vh) {
  if (!isActiveAndEnabled()) return;
  std::vector<StreamVertex> list;
  vh.GetUIVertexStream(list);
  ModifyVertices(list);
  // Without this the recoloured triangles would be added to the original ones.
  vh.Clear();
  vh.AddUIVertexTriangleStream(list);
}

void GradientColor::ModifyVertices(std::vector<StreamVertex>& list) const {
  if (list.empty() || !isActiveAndEnabled()) return;
  // The bounds start at the local origin and always include it: for x from 10 to 30 the range is 0
  // to 30, so x = 10 lies a third of the way along.
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const StreamVertex& v : list) {
    minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
    minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
  }
  float w = maxX - minX, h = maxY - minY;
  for (StreamVertex& v : list) {
    Color base = isBeAffectedBySelfColor ? v.color.toColor() : Color::white();
    Color vertical = lerp(colorBottom, colorTop, along(v.position.y, minY, h));
    Color horizontal = lerp(colorLeft, colorRight, along(v.position.x, minX, w));
    Color32 made = v.color;
    switch (direction) {
      case DIRECTION::Vertical:
        made = Color32::from(base * vertical);
        break;
      case DIRECTION::Horizontal:
        made = Color32::from(base * horizontal);
        break;
      case DIRECTION::Both:
        // The two gradients multiply, so 0.5 from each gives 0.25 of the base.
        made = Color32::from(base * vertical * horizontal);
        break;
    }
    // Unless isGradientAlpha is set, the vertex keeps its own alpha, even when its colour is
    // replaced.
    v.color = {made.r, made.g, made.b, isGradientAlpha ? made.a : v.color.a};
  }
}

void GradientColor::registerType() {
  Reflect<GradientColor>();
}

}  // namespace korva::host
