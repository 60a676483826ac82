#pragma once
// A filled polygon: the image's geometry is a fan from the rect's centre through a list of corners.
#include <vector>

#include "engine/ui/Image.h"

namespace korva::host {

// Corners are in rect units relative to the rect's centre: (0.5, 0.5) is the top-right corner. The fan
// draws without overlaps when the polygon is star-shaped around the centre. An empty list draws the
// plain image. Changing the list redraws at the graphic's next geometry rebuild.
class CustomImage : public Image {
  KORVA_OBJECT(CustomImage, Image)
 public:
  // The corners, owned by the image; callers fill this list.
  std::vector<Vector2>& AllPoints() { return allPoints; }
  const std::vector<Vector2>& AllPoints() const { return allPoints; }

  // Registers the component type (safe to repeat).
  static void registerType();

  // Scripts reach the list itself (AllPoints, wrap_CustomImage.cpp); prefab files store its points.
  template <class D>
  static void describe(D& d) {
    d.prefabField("allPoints", member<&CustomImage::allPoints>);
  }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  std::vector<Vector2> allPoints;
};

}  // namespace korva::host
