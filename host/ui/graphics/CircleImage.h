#pragma once
// A filled circle or pie: the image's geometry is a fan of rim points around the rect's centre.
#include "engine/ui/Image.h"

namespace korva::host {

// The setters only store: the shape changes at the graphic's next geometry rebuild (a size, colour,
// sprite or material change, or SetVerticesDirty), so a script that animates FillPercent asks for one.
class CircleImage : public Image {
  KORVA_OBJECT(CircleImage, Image)
 public:
  // Rim steps of a full circle (40); none or fewer draw only the centre.
  int Segements() const { return segements; }
  void setSegements(int v) { segements = v; }
  // Share of the circle drawn (1.0); drawn clamped to 0..1.
  float FillPercent() const { return fillPercent; }
  void setFillPercent(float v) { fillPercent = v; }

  // Registers the component type (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using C = CircleImage;
    d.property("Segements", getter<&C::Segements>, setter<&C::setSegements>).prefab("segements");
    d.property("FillPercent", getter<&C::FillPercent>, setter<&C::setFillPercent>).prefab("fillPercent");
  }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  int segements = 40;
  float fillPercent = 1.0f;
};

}  // namespace korva::host
