#pragma once
// A filled rectangle with rounded corners: the image's geometry is a fan around the rect's centre
// through four quarter-circle corners.
#include "engine/ui/Image.h"

namespace korva::host {

// The fields are read at the graphic's next geometry rebuild; setting them redraws nothing by itself.
class RoundRectangleImage : public Image {
  KORVA_OBJECT(RoundRectangleImage, Image)
 public:
  // Steps per corner (10); below 0 counts as 0 (square corners, one point each).
  int segements = 10;
  // Corner radius in local units (1); drawn within 0 .. half the rect's smaller side.
  int roundRectangleRadius = 1;
  // Share of the outline filled, counted around from the right edge's top (1.0); drawn clamped to 0..1.
  float fillPercent = 1.0f;

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
};

}  // namespace korva::host
