#include "host/ui/graphics/BrokenLineImage.h"

#include <cmath>

#include "engine/scene/Reflection.h"
#include "host/ui/graphics/ImageFrame.h"

namespace korva::host {

namespace {
// The size of the points' space along one axis: the set one, or the rect's when it is 0 (or broken).
float space(float set, float rect) {
  return set != 0 && std::isfinite(set) ? set : rect;
}
}  // namespace

void BrokenLineImage::OnPopulateMesh(VertexHelper& vh) {
  if (allPoints.empty()) return Image::OnPopulateMesh(vh);
  vh.Clear();
  ImageFrame f = ImageFrame::of(*this);
  // Offsets are measured from the rect's bottom-left corner.
  Vector2 corner = f.centre - Vector2{f.width / 2, f.height / 2};
  Vector2 base{(f.uv.x + f.uv.z) / 2 - 0.5f, (f.uv.y + f.uv.w) / 2 - 0.5f};
  float kx = f.width / space(width, f.width), ky = f.height / space(height, f.height);
  int n = int(allPoints.size());
  for (Vector2 p : allPoints) f.add(vh, corner, {kx * p.x, ky * p.y}, base);
  // The bottom chain: p(n-3) down to p2 dropped onto the bottom edge (only from five points on).
  if (n - 3 > 1)
    for (int j = n - 3; j >= 2; --j) f.add(vh, corner, {kx * allPoints[size_t(j)].x, 0}, base);
  int total = vh.currentVertCount();
  if (total - 2 < 2) return;
  // Quads between the top and the bottom chain from the right end inward, the last one closing on p0.
  int a = (total - 2) / 2 + 1, s = 1;
  for (int l = (total - 2) / 2; l > 0; --l, --a, s += 2) {
    int b = a + s, c = b + 1;
    if (c > total - 1) c = 0;
    vh.AddTriangle(a, b, c);
    vh.AddTriangle(a, c, a - 1);
  }
}

void BrokenLineImage::registerType() {
  Reflect<BrokenLineImage>();
}

}  // namespace korva::host
