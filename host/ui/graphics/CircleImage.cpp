#include "host/ui/graphics/CircleImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/Reflection.h"
#include "host/ui/graphics/ImageFrame.h"

namespace korva::host {

void CircleImage::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  ImageFrame f = ImageFrame::of(*this);
  float r = std::min(f.width, f.height) / 2;
  Vector2 base{(f.uv.x + f.uv.z) / 2, (f.uv.y + f.uv.w) / 2};
  float fill = drawnFill(fillPercent);
  int steps = std::min(segements, kMaxShapeSteps);
  // The float product truncated: a pie of fill f has (f * steps) rim points and one triangle fewer.
  int n = steps > 0 ? int(fill * float(steps)) : 0;
  f.add(vh, {0, 0}, base);
  float step = 2 * std::numbers::pi_v<float> / float(steps);
  float angle = 0;
  for (int k = 0; k < n; ++k) {
    f.add(vh, {r * std::cos(angle), r * std::sin(angle)}, base);
    angle += step;
  }
  for (int i = 1; i < n; ++i) vh.AddTriangle(i, 0, i + 1);
  if (fill == 1.0f && n >= 1) vh.AddTriangle(n, 0, 1);
}

void CircleImage::registerType() {
  Reflect<CircleImage>();
}

}  // namespace korva::host
