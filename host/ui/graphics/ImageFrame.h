#pragma once
// What every procedural image's geometry step starts from: the rect's size and centre, the shown
// sprite's texture rectangle, the texture scale and the colour; and the vertices the steps emit.
#include "engine/ui/Image.h"
#include "engine/ui/VertexHelper.h"

namespace korva::host {

// Rim or corner steps beyond this are drawn as this many, so a mistyped count cannot exhaust memory.
inline constexpr int kMaxShapeSteps = 16384;

struct ImageFrame {
  float width = 0, height = 0;  // W, H: the rect's size
  Vector2 pivot;                // (px, py), each in 0..1
  Vector2 centre;               // C: the rect's centre in local coordinates (the origin is the pivot)
  Vector4 uv;                   // (uMin, vMin, uMax, vMax) of the shown sprite; all zero without one
  Vector2 scale;                // (sx, sy): texture units per local unit
  Color32 color;                // the image's drawn colour in 8 bits

  // The frame of an image as it is now (its rect transform and shown sprite).
  static ImageFrame of(const Image& image);

  // Adds the vertex at offset q from `origin` (the centre unless given) with texture base `base`:
  // uv0 = (sx * q.x, sy * q.y) + base; normal and tangent are zero.
  void add(VertexHelper& vh, Vector2 q, Vector2 base) const { add(vh, centre, q, base); }
  void add(VertexHelper& vh, Vector2 origin, Vector2 q, Vector2 base) const;
};

// A fill share as the shapes draw it: 0..1 (NaN draws nothing).
float drawnFill(float fillPercent);

}  // namespace korva::host
