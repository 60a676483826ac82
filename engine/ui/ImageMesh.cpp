// The geometry of an image: simple, sliced, tiled and filled.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/RectTransform.h"
#include "engine/ui/Image.h"

namespace korva {

namespace {

// x0, y0, x1, y1
struct Box {
  float x0, y0, x1, y1;
};

Box outerUV(const Sprite* s) {
  if (!s || !s->texture()) return {0, 0, 1, 1};
  float w = float(s->texture()->width()), h = float(s->texture()->height());
  Rect r = s->textureRect();
  return {r.xMin() / w, r.yMin() / h, r.xMax() / w, r.yMax() / h};
}

Box innerUV(const Sprite* s) {
  if (!s || !s->texture()) return {0, 0, 1, 1};
  float w = float(s->texture()->width()), h = float(s->texture()->height());
  Rect r = s->textureRect();
  Vector4 b = s->border();
  return {(r.xMin() + b.x) / w, (r.yMin() + b.y) / h, (r.xMax() - b.z) / w, (r.yMax() - b.w) / h};
}

void quad(VertexHelper& vh, Box p, Box uv, Color32 c) {
  int i = vh.currentVertCount();
  vh.AddVert({p.x0, p.y0}, c, {uv.x0, uv.y0});
  vh.AddVert({p.x0, p.y1}, c, {uv.x0, uv.y1});
  vh.AddVert({p.x1, p.y1}, c, {uv.x1, uv.y1});
  vh.AddVert({p.x1, p.y0}, c, {uv.x1, uv.y0});
  vh.AddTriangle(i, i + 1, i + 2);
  vh.AddTriangle(i + 2, i + 3, i);
}

// The largest rect of the sprite's aspect inside r, placed by the pivot.
Rect fitAspect(Rect r, const Sprite* s, Vector2 pivot) {
  if (!s || s->rect().width <= 0 || s->rect().height <= 0) return r;
  float aspect = s->rect().width / s->rect().height;
  if (r.width / r.height > aspect) {
    float w = r.height * aspect;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  } else {
    float h = r.width / aspect;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  }
  return r;
}

// Borders in canvas units, shrunk proportionally when the rect is too small to hold both of an axis.
Vector4 fitBorder(Vector4 b, Rect r) {
  if (b.x + b.z > r.width && b.x + b.z > 0) {
    float k = r.width / (b.x + b.z);
    b.x *= k, b.z *= k;
  }
  if (b.y + b.w > r.height && b.y + b.w > 0) {
    float k = r.height / (b.y + b.w);
    b.y *= k, b.w *= k;
  }
  return b;
}

Vector4 scaled(Vector4 v, float ppu) {
  return {v.x / ppu, v.y / ppu, v.z / ppu, v.w / ppu};
}

float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// Distance from c along angle a (radians) to the unit square's boundary.
Vector2 rayToSquare(Vector2 c, float a) {
  float dx = std::cos(a), dy = std::sin(a);
  constexpr float kEps = 1e-6f;
  float t = 1e9f;
  if (dx > kEps) t = std::min(t, (1 - c.x) / dx);
  if (dx < -kEps) t = std::min(t, -c.x / dx);
  if (dy > kEps) t = std::min(t, (1 - c.y) / dy);
  if (dy < -kEps) t = std::min(t, -c.y / dy);
  return {std::clamp(c.x + dx * t, 0.f, 1.f), std::clamp(c.y + dy * t, 0.f, 1.f)};
}

// A radial fill as a fan around centre c (in the unit square), from angle start sweeping `sweep`
// radians (negative: clockwise); the rim follows the square's edges through its corners.
std::vector<Vector2> radialFan(Vector2 c, float start, float sweep) {
  std::vector<Vector2> rim;
  rim.push_back(rayToSquare(c, start));
  const float dir = sweep < 0 ? -1.f : 1.f, span = std::fabs(sweep);
  struct Corner {
    float along;
    Vector2 p;
  };
  std::vector<Corner> corners;
  for (Vector2 p : {Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}, Vector2{0, 1}}) {
    Vector2 d = p - c;
    if (d.magnitude() < 1e-6f) continue;
    float a = std::atan2(d.y, d.x);
    float along = std::fmod((a - start) * dir, 2 * 3.14159265f);
    if (along < 0) along += 2 * 3.14159265f;
    if (along > 1e-5f && along < span - 1e-5f) corners.push_back({along, p});
  }
  std::sort(corners.begin(), corners.end(),
            [](const Corner& a, const Corner& b) { return a.along < b.along; });
  for (auto& k : corners) rim.push_back(k.p);
  rim.push_back(rayToSquare(c, start + sweep));
  return rim;
}

}  // namespace

Vector4 Image::spriteOuterUV(const Sprite* s) {
  if (!s || !s->texture()) return {};
  Box b = outerUV(s);
  return {b.x0, b.y0, b.x1, b.y1};
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  Sprite* s = activeSprite();
  Rect r = GetPixelAdjustedRect();
  Color32 c = color32();
  Box outer = outerUV(s);
  Vector2 pivot = rectTransform() ? rectTransform()->pivot() : Vector2{0.5f, 0.5f};
  Type type = m_Type;
  if ((type == Type::Sliced || type == Type::Tiled) && !s) type = Type::Simple;
  if (type == Type::Sliced && !hasBorder()) type = Type::Simple;

  if (type == Type::Simple) {
    if (m_PreserveAspect) r = fitAspect(r, s, pivot);
    quad(vh, {r.xMin(), r.yMin(), r.xMax(), r.yMax()}, outer, c);
    return;
  }

  float ppu = pixelsPerUnit() * (m_PixelsPerUnitMultiplier > 0 ? m_PixelsPerUnitMultiplier : 1);
  if (type == Type::Sliced) {
    Box inner = innerUV(s);
    Vector4 b = fitBorder(scaled(s->border(), ppu), r);
    float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
    float us[4] = {outer.x0, inner.x0, inner.x1, outer.x1};
    float vs[4] = {outer.y0, inner.y0, inner.y1, outer.y1};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (i == 1 && j == 1 && !m_FillCenter) continue;
        if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1]) continue;
        quad(vh, {xs[i], ys[j], xs[i + 1], ys[j + 1]}, {us[i], vs[j], us[i + 1], vs[j + 1]}, c);
      }
    return;
  }

  if (type == Type::Tiled) {
    Box inner = innerUV(s);
    Vector4 b = hasBorder() ? fitBorder(scaled(s->border(), ppu), r) : Vector4{};
    Vector2 tile{(s->rect().width - s->border().x - s->border().z) / ppu,
                 (s->rect().height - s->border().y - s->border().w) / ppu};
    float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
    float us[4] = {outer.x0, inner.x0, inner.x1, outer.x1};
    float vs[4] = {outer.y0, inner.y0, inner.y1, outer.y1};
    // A huge rect of tiny tiles would make millions of quads: grow the tile to keep the count sane.
    constexpr float kMaxTiles = 16000;
    float cx = xs[2] - xs[1], cy = ys[2] - ys[1];
    if (tile.x <= 0 || tile.y <= 0) return;
    if ((cx / tile.x) * (cy / tile.y) > kMaxTiles) {
      float k = std::sqrt((cx / tile.x) * (cy / tile.y) / kMaxTiles);
      tile = tile * k;
    }
    // Cells of the 3x3 grid: edges repeat along their length, the centre in both directions.
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (i == 1 && j == 1 && !m_FillCenter) continue;
        if (xs[i] >= xs[i + 1] || ys[j] >= ys[j + 1]) continue;
        float stepX = i == 1 ? tile.x : xs[i + 1] - xs[i];
        float stepY = j == 1 ? tile.y : ys[j + 1] - ys[j];
        for (float y = ys[j]; y < ys[j + 1] - 1e-4f; y += stepY) {
          float y1 = std::min(y + stepY, ys[j + 1]);
          float tv = (y1 - y) / stepY;
          for (float x = xs[i]; x < xs[i + 1] - 1e-4f; x += stepX) {
            float x1 = std::min(x + stepX, xs[i + 1]);
            float tu = (x1 - x) / stepX;
            quad(vh, {x, y, x1, y1}, {us[i], vs[j], lerp(us[i], us[i + 1], tu), lerp(vs[j], vs[j + 1], tv)},
                 c);
          }
        }
      }
    return;
  }

  // Filled.
  if (m_PreserveAspect) r = fitAspect(r, s, pivot);
  float amount = std::clamp(m_FillAmount, 0.f, 1.f);
  if (amount <= 0) return;
  auto at = [&](Vector2 n) {
    return Vector3{lerp(r.xMin(), r.xMax(), n.x), lerp(r.yMin(), r.yMax(), n.y), 0};
  };
  auto uvAt = [&](Vector2 n) {
    return Vector2{lerp(outer.x0, outer.x1, n.x), lerp(outer.y0, outer.y1, n.y)};
  };
  if (m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical) {
    Box n{0, 0, 1, 1};
    bool horizontal = m_FillMethod == FillMethod::Horizontal;
    bool fromEnd = m_FillOrigin == 1;  // Right / Top
    float& lo = horizontal ? n.x0 : n.y0;
    float& hi = horizontal ? n.x1 : n.y1;
    if (fromEnd)
      lo = 1 - amount;
    else
      hi = amount;
    Vector3 p0 = at({n.x0, n.y0}), p1 = at({n.x1, n.y1});
    Vector2 t0 = uvAt({n.x0, n.y0}), t1 = uvAt({n.x1, n.y1});
    quad(vh, {p0.x, p0.y, p1.x, p1.y}, {t0.x, t0.y, t1.x, t1.y}, c);
    return;
  }
  constexpr float kPi = 3.14159265358979f;
  constexpr float kDeg = kPi / 180;
  Vector2 centre;
  float start = 0, sweep = 0;
  int o = std::clamp(m_FillOrigin, 0, 3);
  float turn = m_FillClockwise ? -1.f : 1.f;
  if (m_FillMethod == FillMethod::Radial90) {
    // Centre at the origin corner; the fill sweeps the quarter turn that points into the rect.
    static const Vector2 corner[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static const float mid[4] = {45, -45, -135, 135};
    centre = corner[o];
    start = (mid[o] - 45 * turn) * kDeg;
    sweep = turn * 90 * kDeg * amount;
  } else if (m_FillMethod == FillMethod::Radial180) {
    // Centre at the middle of the origin edge; the fill sweeps the half turn into the rect.
    static const Vector2 edge[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    static const float inward[4] = {90, 0, -90, 180};
    centre = edge[o];
    start = (inward[o] - 90 * turn) * kDeg;
    sweep = turn * 180 * kDeg * amount;
  } else {
    // Centre in the middle; the fill starts toward the origin side.
    static const float toward[4] = {-90, 0, 90, 180};
    centre = {0.5f, 0.5f};
    start = toward[o] * kDeg;
    sweep = turn * 2 * kPi * amount;
  }
  std::vector<Vector2> rim = radialFan(centre, start, sweep);
  int base = vh.currentVertCount();
  vh.AddVert(at(centre), c, uvAt(centre));
  for (Vector2 p : rim) vh.AddVert(at(p), c, uvAt(p));
  for (int i = 0; i + 1 < int(rim.size()); ++i) vh.AddTriangle(base, base + 1 + i, base + 2 + i);
}

}  // namespace korva
