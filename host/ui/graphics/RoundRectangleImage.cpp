#include "host/ui/graphics/RoundRectangleImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/Reflection.h"
#include "host/ui/graphics/ImageFrame.h"

namespace korva::host {

void RoundRectangleImage::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  ImageFrame f = ImageFrame::of(*this);
  Vector2 s{f.width / 2, f.height / 2};
  Vector2 base{(f.uv.x + f.uv.z) / 2, (f.uv.y + f.uv.w) / 2};
  // A radius beyond half the smaller side would fold the corners over each other.
  float r = std::clamp(float(roundRectangleRadius), 0.f, std::min(s.x, s.y));
  int steps = std::clamp(segements, 0, kMaxShapeSteps);
  float step = 2 * std::numbers::pi_v<float> / float(4 * steps);
  float fill = drawnFill(fillPercent);
  int n = int(fill * float(4 * steps + 4));
  f.add(vh, {0, 0}, base);
  // Each corner sweeps a quarter turn in steps + 1 points; the last point of one corner and the first of
  // the next share their angle, and the straight edges run between them.
  float angle = 0;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j <= steps; ++j) {
      float c = std::cos(angle), sn = std::sin(angle);
      float x = k == 0 || k == 3 ? s.x + (c - 1) * r : (c + 1) * r - s.x;
      float y = k < 2 ? s.y + (sn - 1) * r : (sn + 1) * r - s.y;
      f.add(vh, {x, y}, base);
      if (j < steps) angle += step;
    }
  for (int i = 1; i < n; ++i) vh.AddTriangle(i, 0, i + 1);
  if (fill == 1.0f && n >= 1) vh.AddTriangle(n, 0, 1);
}

void RoundRectangleImage::registerType() {
  Reflect<RoundRectangleImage>();
}

}  // namespace korva::host
