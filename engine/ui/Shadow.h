#pragma once
// Mesh effects that draw offset, recoloured copies of a graphic behind it: a shadow and an outline.
#include <vector>

#include "engine/ui/Graphic.h"

namespace korva {

class Shadow : public BaseMeshEffect {
  KORVA_OBJECT(Shadow, BaseMeshEffect)
 public:
  // Colour of the copies.
  Color effectColor() const { return m_EffectColor; }
  void setEffectColor(Color c);
  // Offset of the copy.
  Vector2 effectDistance() const { return m_EffectDistance; }
  void setEffectDistance(Vector2 d);
  // Scales each copy's alpha by the alpha of the vertex it was made from.
  bool useGraphicAlpha() const { return m_UseGraphicAlpha; }
  void setUseGraphicAlpha(bool v);

  // One copy behind the geometry.
  void ModifyMesh(VertexHelper& vh) override;

  // The shadow step on the block [start, end) of a triangle list: appends an untouched copy of the block
  // to the list, then moves the block by (x, y) and gives it the colour (alpha scaled by each entry's own
  // alpha when useGraphicAlpha is on).
  void ApplyShadow(std::vector<StreamVertex>& verts, Color32 color, int start, int end, float x,
                   float y) const;

  template <class D>
  static void describe(D& d) {
    d.property("effectColor", getter<&Shadow::effectColor>, setter<&Shadow::setEffectColor>)
        .prefab("m_EffectColor");
    d.property("effectDistance", getter<&Shadow::effectDistance>, setter<&Shadow::setEffectDistance>)
        .prefab("m_EffectDistance");
    d.property("useGraphicAlpha", getter<&Shadow::useGraphicAlpha>, setter<&Shadow::setUseGraphicAlpha>)
        .prefab("m_UseGraphicAlpha");
  }

 protected:
  void markDirty();

 private:
  Color m_EffectColor{0, 0, 0, 0.5f};
  Vector2 m_EffectDistance{1, -1};
  bool m_UseGraphicAlpha = true;
};

// Four copies at the diagonal offsets, around the graphic.
class Outline : public Shadow {
  KORVA_OBJECT(Outline, Shadow)
 public:
  void ModifyMesh(VertexHelper& vh) override;
};

}  // namespace korva
