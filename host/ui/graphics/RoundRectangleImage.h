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

  // Registers the component type (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using R = RoundRectangleImage;
    d.property("segements", member<&R::segements>).prefab("segements");
    d.property("roundRectangleRadius", member<&R::roundRectangleRadius>).prefab("roundRectangleRadius");
    d.property("fillPercent", member<&R::fillPercent>).prefab("fillPercent");
  }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
};

}  // namespace korva::host
