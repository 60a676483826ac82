#pragma once
// The filled area under a polyline, as in an area chart: the image's geometry runs along the points and
// back along the rect's bottom edge.
#include <vector>

#include "engine/ui/Image.h"

namespace korva::host {

// Points are given in a space of Width x Height with its origin at the bottom-left, scaled onto the rect.
// The outline is p0, p1, .., p(n-1), then p(n-3) .. p2 dropped onto the bottom edge, back to p0: for the
// area under a line through p1 .. p(n-2), put p0 and p(n-1) on the baseline (y = 0) below p1 and p(n-2).
// A Width or Height of 0 takes the rect's own size (points in local units). An empty list draws the plain
// image. The setters only store: the shape changes at the graphic's next geometry rebuild.
class BrokenLineImage : public Image {
  KORVA_OBJECT(BrokenLineImage, Image)
 public:
  float Width() const { return width; }
  void setWidth(float v) { width = v; }
  float Height() const { return height; }
  void setHeight(float v) { height = v; }
  // The points, owned by the image; callers fill this list.
  std::vector<Vector2>& AllPoints() { return allPoints; }
  const std::vector<Vector2>& AllPoints() const { return allPoints; }

  // Registers the component type (safe to repeat).
  static void registerType();

  // Scripts reach the point list itself (AllPoints, wrap_BrokenLineImage.cpp); prefab files store its points.
  template <class D>
  static void describe(D& d) {
    using B = BrokenLineImage;
    d.property("Width", getter<&B::Width>, setter<&B::setWidth>).prefab("width");
    d.property("Height", getter<&B::Height>, setter<&B::setHeight>).prefab("height");
    d.prefabField("allPoints", member<&B::allPoints>);
  }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  float width = 0;
  float height = 0;
  std::vector<Vector2> allPoints;
};

}  // namespace korva::host
