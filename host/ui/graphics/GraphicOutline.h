#pragma once
// An outline drawn as eight offset, recoloured copies of the graphic's geometry behind it: four at the
// diagonal offsets of the effect distance and four on the axes at that distance times a coefficient.
#include "engine/ui/Shadow.h"

namespace korva::host {

// Colour, distance and use-graphic-alpha are the shadow effect's. The work list comes from the list pool
// and is sized for all nine blocks before the first copy, so rebuilds after the first allocate nothing.
class GraphicOutline : public Shadow {
  KORVA_OBJECT(GraphicOutline, Shadow)
 public:
  // Scales the distance of the four axis-aligned copies (0.7071: the diagonal's reach on one axis).
  float bevelAngleCoefficient = 0.7071f;

  // Replaces the stream with the eight copies in order, then the untouched geometry (drawn on top).
  // A distance of (0, 0) leaves it alone.
  void ModifyMesh(VertexHelper& vh) override;

  // Registers the component type (safe to repeat).
  static void registerType();

  // Prefab files only: scripts see the shadow's settings and ModifyMesh.
  template <class D>
  static void describe(D& d) {
    d.prefabField("bevelAngleCoefficient", member<&GraphicOutline::bevelAngleCoefficient>);
  }
};

}  // namespace korva::host
