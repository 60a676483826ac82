/*
 * Captures an image's rect, sprite rectangle and colour once, so that add can derive each vertex's
 * position and texture coordinate from one offset.
 */
#include "host/ui/graphics/ImageFrame.h"

#include <algorithm>
#include <cmath>

#include "engine/core/RectTransform.h"

namespace korva::host {

ImageFrame ImageFrame::of(const Image& image) {
  ImageFrame f;
  if (RectTransform* rt = image.rectTransform()) {
    Rect r = rt->rect();
    f.width = r.width;
    f.height = r.height;
    f.pivot = rt->pivot();
  }
  // The pivot is the local origin, so a 100 x 40 rect with pivot (0, 0.5) has its centre at (50,
  // 0).
  f.centre = {f.width * (0.5f - f.pivot.x), f.height * (0.5f - f.pivot.y)};
  f.uv = Image::spriteOuterUV(image.activeSprite());
  f.scale = {(f.uv.z - f.uv.x) / f.width, (f.uv.w - f.uv.y) / f.height};
  f.color = Color32::from(image.drawnColor());
  return f;
}

void ImageFrame::add(VertexHelper& vh, Vector2 origin, Vector2 q, Vector2 base) const {
  StreamVertex v;
  v.position = {origin.x + q.x, origin.y + q.y, 0};
  v.normal = {};
  v.tangent = {};
  v.color = color;
  v.uv0 = {scale.x * q.x + base.x, scale.y * q.y + base.y};
  vh.AddVert(v);
}

float drawnFill(float fillPercent) {
  // NaN fails both of clamp's comparisons and would come back unchanged, so it is tested first.
  return std::isnan(fillPercent) ? 0.f : std::clamp(fillPercent, 0.f, 1.f);
}

}  // namespace korva::host
