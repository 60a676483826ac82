/*
 * Builds the polygon as a triangle fan in which vertex 0 is the centre and the corners follow as
 * vertices 1 to m.
 */
#include "host/ui/graphics/CustomImage.h"

#include "engine/scene/Reflection.h"
#include "host/ui/graphics/ImageFrame.h"

namespace korva::host {

void CustomImage::OnPopulateMesh(VertexHelper& vh) {
  if (allPoints.empty()) return Image::OnPopulateMesh(vh);
  vh.Clear();
  ImageFrame f = ImageFrame::of(*this);
  // The pivot, not the middle, weights the texture base.
  Vector2 base{(f.uv.x + f.uv.z) * f.pivot.x, (f.uv.y + f.uv.w) * f.pivot.y};
  f.add(vh, {0, 0}, base);
  for (Vector2 p : allPoints) f.add(vh, {f.width * p.x, f.height * p.y}, base);
  int m = int(allPoints.size());
  // Four corners give (1,0,2), (2,0,3) and (3,0,4) here; the closing triangle adds (4,0,1).
  for (int i = 1; i < m; ++i) vh.AddTriangle(i, 0, i + 1);
  vh.AddTriangle(m, 0, 1);
}

void CustomImage::registerType() {
  Reflect<CustomImage>();
}

}  // namespace korva::host
