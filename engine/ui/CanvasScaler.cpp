#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace korva {

float CanvasScaler::scaleFor(Vector2 screen) const {
  if (m_UiScaleMode == ScaleMode::ConstantPixelSize) return m_ScaleFactor > 0 ? m_ScaleFactor : 1;
  Vector2 ref = m_ReferenceResolution;
  if (ref.x <= 0 || ref.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float sx = screen.x / ref.x, sy = screen.y / ref.y;
  switch (m_ScreenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(sx, sy);
    case ScreenMatchMode::Shrink:
      return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending the logarithms keeps the scale symmetric: twice as wide and half as high at 0.5 gives 1.
  float t = std::clamp(m_MatchWidthOrHeight, 0.f, 1.f);
  float lw = std::log2(sx), lh = std::log2(sy);
  return std::exp2(lw + (lh - lw) * t);
}

}  // namespace korva
