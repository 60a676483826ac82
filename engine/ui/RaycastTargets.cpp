#include "engine/ui/RaycastTargets.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace korva {

namespace {

// A rect's bounds in the canvas plane; for a graphic that is not rotated in the plane they are its rect.
struct Box {
  float x0, y0, x1, y1;
  bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// What a candidate needs beyond its box: for a graphic rotated in the plane, the way back from canvas to
// its local space (a 2x2 inverse and the translation) and its padded local rect.
struct Target {
  Graphic* graphic;
  int depth;
  bool rotated;
  float i00, i01, i10, i11, tx, ty;
  Box local;
  bool contains(float x, float y) const {
    if (!rotated) return true;
    float dx = x - tx, dy = y - ty;
    return local.contains(i00 * dx + i01 * dy, i10 * dx + i11 * dy);
  }
};

// The canvas plane's boxes in buckets of a grid over their bounds, so that a raycast tests only the boxes
// of the point's cell (and the few that cover many cells). Cells come from one monotone formula for box
// edges and points alike, so a point on a box's edge finds it in its cell.
class CellGrid {
 public:
  void build(const std::vector<Box>& boxes) {
    m_built = false;
    m_start.clear(), m_items.clear(), m_wide.clear();
    m_moved.assign(boxes.size(), 0);
    m_movedCount = 0;
    if (boxes.size() < kMinBoxes) return;
    Box all{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Box& b : boxes)
      if (finite(b))
        all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
    if (!(all.x1 > all.x0 && all.y1 > all.y0)) return;
    m_cols = m_rows = int(std::ceil(std::sqrt(double(boxes.size()) / kBoxesPerCell)));
    m_x0 = all.x0, m_y0 = all.y0;
    m_sx = float(m_cols) / (all.x1 - all.x0), m_sy = float(m_rows) / (all.y1 - all.y0);
    if (!std::isfinite(m_sx) || !std::isfinite(m_sy)) return;
    m_start.assign(size_t(m_cols * m_rows + 1), 0);
    // Each box's cells once (a negative first column marks a wide box), then a counting sort.
    m_spans.resize(boxes.size());
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      Span& sp = m_spans[i];
      sp = {col(b.x0), col(b.x1), row(b.y0), row(b.y1)};
      if (!finite(b) || (sp.c1 - sp.c0 + 1) * (sp.r1 - sp.r0 + 1) > kMaxCellsPerBox) {
        sp.c0 = -1;
        m_wide.push_back(i);
        continue;
      }
      for (int r = sp.r0; r <= sp.r1; ++r)
        for (int c = sp.c0; c <= sp.c1; ++c) ++m_start[size_t(r * m_cols + c) + 1];
    }
    for (size_t c = 1; c < m_start.size(); ++c) m_start[c] += m_start[c - 1];
    m_items.resize(m_start.back());
    m_at.assign(m_start.begin(), m_start.end() - 1);
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      const Span& sp = m_spans[i];
      if (sp.c0 < 0) continue;
      for (int r = sp.r0; r <= sp.r1; ++r)
        for (int c = sp.c0; c <= sp.c1; ++c) m_items[m_at[size_t(r * m_cols + c)]++] = i;
    }
    m_built = true;
  }
  // Box i changed: it is tested for every point from now on (its old cells no longer name it), until so
  // many moved that building the grid again is cheaper. False when the grid wants building again.
  bool moved(uint32_t i, size_t count) {
    if (!m_built) return true;
    if (m_moved[i]) return true;
    if (++m_movedCount > std::max<size_t>(16, count / 16)) return false;
    m_moved[i] = 1;
    m_wide.push_back(i);
    return true;
  }
  // Calls f with the index of every box that may contain the point (all of them without a grid).
  template <class F>
  void visit(float x, float y, size_t count, F&& f) const {
    if (!m_built) {
      for (size_t i = 0; i < count; ++i) f(i);
      return;
    }
    for (uint32_t i : m_wide) f(i);
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    size_t cell = size_t(row(y) * m_cols + col(x));
    for (uint32_t k = m_start[cell]; k < m_start[cell + 1]; ++k)
      if (!m_moved[m_items[k]]) f(m_items[k]);
  }

 private:
  static constexpr size_t kMinBoxes = 64;  // below this a plain loop is as fast
  static constexpr double kBoxesPerCell = 4;
  static constexpr int kMaxCellsPerBox = 16;
  static bool finite(const Box& b) {
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
  }
  // Truncation is the floor for the positive values that get past the first test (NaN does not).
  static int cell(float v, float origin, float scale, int n) {
    float c = (v - origin) * scale;
    if (!(c > 0)) return 0;
    return c < float(n) ? int(c) : n - 1;
  }
  int col(float x) const { return cell(x, m_x0, m_sx, m_cols); }
  int row(float y) const { return cell(y, m_y0, m_sy, m_rows); }
  bool m_built = false;
  float m_x0 = 0, m_y0 = 0, m_sx = 0, m_sy = 0;
  int m_cols = 0, m_rows = 0;
  struct Span {
    int c0, c1, r0, r1;
  };
  std::vector<uint32_t> m_start, m_items, m_wide;
  std::vector<uint8_t> m_moved;  // boxes moved since the build: in m_wide, skipped in their old cells
  size_t m_movedCount = 0;
  std::vector<Span> m_spans;  // scratch of build()
  std::vector<uint32_t> m_at;  // scratch of build()
};

// An affine map as four columns: the images of the x, y and z axes, and the translation. Gathering
// composes one per object, so it stays inline and skips the projective row of a 4x4 matrix.
struct Affine {
  float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  static Affine from(const Matrix4x4& a) {
    return {{a.m[0], a.m[1], a.m[2], a.m[4], a.m[5], a.m[6], a.m[8], a.m[9], a.m[10], a.m[12], a.m[13], a.m[14]}};
  }
  static Affine local(const Transform* t) {
    Quaternion q = t->localRotation();
    Vector3 s = t->localScale(), p = t->localPosition();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{(1 - 2 * (yy + zz)) * s.x, 2 * (xy + wz) * s.x, 2 * (xz - wy) * s.x,  //
             2 * (xy - wz) * s.y, (1 - 2 * (xx + zz)) * s.y, 2 * (yz + wx) * s.y,  //
             2 * (xz + wy) * s.z, 2 * (yz - wx) * s.z, (1 - 2 * (xx + yy)) * s.z,  //
             p.x, p.y, p.z}};
  }
  // This map followed by a child's local transform; most UI objects are only moved, which is cheap.
  Affine then(const Transform* child) const {
    Vector3 p = child->localPosition();
    if (child->localRotation() != Quaternion::identity() || child->localScale() != Vector3{1, 1, 1})
      return *this * local(child);
    Affine r = *this;
    for (int i = 0; i < 3; ++i) r.m[9 + i] += m[i] * p.x + m[3 + i] * p.y + m[6 + i] * p.z;
    return r;
  }
  Affine operator*(const Affine& b) const {
    Affine r;
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 3; ++i)
        r.m[c * 3 + i] = m[i] * b.m[c * 3] + m[3 + i] * b.m[c * 3 + 1] + m[6 + i] * b.m[c * 3 + 2] + (c == 3 ? m[9 + i] : 0);
    return r;
  }
};

// The targets of one canvas. Graphics lying in the canvas plane (z = 0, the usual case) are tested
// against one point per raycast, those parallel to it at another z against their own point, and those
// turned out of the plane one by one through their transform chain.
struct CanvasTargets {
  Canvas* canvas = nullptr;
  Canvas* root = nullptr;
  Matrix4x4 toCanvas;  // world to the root canvas's space
  Vector3 normal;      // the canvas plane's normal in the world
  std::vector<Box> planeBoxes;
  std::vector<Target> plane;
  CellGrid planeGrid;
  std::vector<Box> offsetBoxes;
  std::vector<float> offsetZ;
  std::vector<Target> offset;
  std::vector<Target> tilted;
  // Where each graphic's target is: its kind (plane, offset, tilted) and place in that kind's arrays.
  enum Kind : uint8_t { kPlane, kOffset, kTilted, kNone };  // kNone: nothing to hit when gathered
  struct Place {
    Kind kind;
    uint32_t index;
  };
  std::unordered_map<const Graphic*, Place> places;
  Affine start;  // the canvas's space to the root canvas's
  void clear() {
    planeBoxes.clear(), plane.clear(), offsetBoxes.clear(), offsetZ.clear(), offset.clear(), tilted.clear();
    places.clear();
  }
};

struct State {
  std::vector<CanvasTargets> lists;  // grows only; the first canvases.size() are current
  std::vector<Canvas*> canvases;
  uint64_t epoch = 1, gatheredEpoch = 0;
  uint64_t gatheredHierarchy = 0;  // Transform::hierarchyCount() when gathered
  uint64_t seenChanges = 0;        // Transform::changeCount() when the targets were last brought up to date
  uint64_t gathers = 0;
  uint64_t updated = 0;  // targets updated in place by the last update
  std::vector<const Graphic*> changed;  // graphics whose rect changed, for the next update
  std::vector<Transform*> moved;        // scratch of the update
  std::vector<Graphic*> found;          // scratch of the update
};
// Never destroyed: graphics may be torn down after static destructors started.
State& state() {
  static State* s = new State;
  return *s;
}

// A graphic's target as gathering makes it: false when there is nothing to hit (no rect transform, padding
// that turns the rect inside out, a rect scaled to nothing).
bool makeTarget(Graphic* g, int depth, const Affine& m, CanvasTargets::Kind& kind, Target& t, Box& box) {
  RectTransform* rt = g->rectTransform();
  if (!rt) return false;
  Rect r = rt->rect();
  Vector4 pad = g->raycastPadding();
  Box local{r.xMin() + pad.x, r.yMin() + pad.y, r.xMax() - pad.z, r.yMax() - pad.w};
  if (!(local.x1 >= local.x0 && local.y1 >= local.y0)) return false;
  const float* a = m.m;
  t = Target{g, depth, false, 0, 0, 0, 0, a[9], a[10], local};
  if (a[2] != 0 || a[5] != 0) {
    kind = CanvasTargets::kTilted;
    return true;
  }
  float det = a[0] * a[4] - a[3] * a[1];
  if (!(det != 0 && std::isfinite(det))) return false;
  float xs[4] = {local.x0, local.x0, local.x1, local.x1}, ys[4] = {local.y0, local.y1, local.y1, local.y0};
  box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 4; ++i) {
    float x = a[0] * xs[i] + a[3] * ys[i] + a[9], y = a[1] * xs[i] + a[4] * ys[i] + a[10];
    box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
  }
  if (a[1] != 0 || a[3] != 0) {
    t.rotated = true;
    t.i00 = a[4] / det, t.i01 = -a[3] / det, t.i10 = -a[1] / det, t.i11 = a[0] / det;
  }
  kind = a[11] == 0 ? CanvasTargets::kPlane : CanvasTargets::kOffset;
  return true;
}

void addGraphic(CanvasTargets& list, Graphic* g, int depth, const Affine& m) {
  CanvasTargets::Kind kind;
  Target t;
  Box box;
  if (!makeTarget(g, depth, m, kind, t, box)) {
    list.places.emplace(g, CanvasTargets::Place{CanvasTargets::kNone, uint32_t(depth)});
    return;
  }
  uint32_t at = 0;
  switch (kind) {
    case CanvasTargets::kNone:
      break;
    case CanvasTargets::kTilted:
      at = uint32_t(list.tilted.size());
      list.tilted.push_back(t);
      break;
    case CanvasTargets::kPlane:
      at = uint32_t(list.plane.size());
      list.planeBoxes.push_back(box);
      list.plane.push_back(t);
      break;
    case CanvasTargets::kOffset:
      at = uint32_t(list.offset.size());
      list.offsetBoxes.push_back(box);
      list.offsetZ.push_back(m.m[11]);
      list.offset.push_back(t);
      break;
  }
  list.places.emplace(g, CanvasTargets::Place{kind, at});
}

// The graphics of a canvas's own draw list in hierarchy order (nested canvases with a list of their own
// are gathered on their own), with their matrices into the root canvas's space.
void gather(Transform* t, const Affine& m, const Canvas* owner, CanvasTargets& list, int& depth) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  Canvas* canvas = nullptr;  // the first on the object, as GetComponent finds it
  bool graphics = false;
  for (Component* comp : go->components()) {
    const TypeInfo* type = comp->type();
    if (!canvas && type->isA(Canvas::staticType()))
      canvas = static_cast<Canvas*>(comp);
    else
      graphics = graphics || type->isA(Graphic::staticType());
  }
  if (canvas && canvas != owner && canvas->isActiveAndEnabled() && canvas->ownsDrawList()) return;
  if (graphics)
    for (Component* comp : go->components())
      if (comp->type()->isA(Graphic::staticType())) addGraphic(list, static_cast<Graphic*>(comp), depth++, m);
  for (Transform* child : t->children()) gather(child, m.then(child), owner, list, depth);
}

void gatherAll(State& s) {
  uint64_t changes = Transform::changeCount();
  s.canvases.clear();
  for (Canvas* c : UISystem::canvases())
    if (c->isActiveAndEnabled() && c->ownsDrawList()) s.canvases.push_back(c);
  if (s.lists.size() < s.canvases.size()) s.lists.resize(s.canvases.size());
  for (size_t i = 0; i < s.canvases.size(); ++i) {
    CanvasTargets& list = s.lists[i];
    list.clear();
    Canvas* canvas = s.canvases[i];
    list.root = canvas->rootCanvas();
    list.toCanvas = list.root->transform()->worldToLocalMatrix();
    list.normal = list.root->transform()->rotation() * Vector3{0, 0, 1};
    list.canvas = canvas;
    list.start = Affine{};
    if (list.root != canvas)
      list.start =
          Affine::from(list.root->transform()->worldToLocalMatrix() * canvas->transform()->localToWorldMatrix());
    int depth = 0;
    gather(canvas->transform(), list.start, canvas, list, depth);
    list.planeGrid.build(list.planeBoxes);
  }
  ++s.gathers;
  s.updated = 0;
  s.changed.clear();
  s.gatheredEpoch = s.epoch;
  s.gatheredHierarchy = Transform::hierarchyCount();
  // Reading a rect may settle a rect transform and count as a change: the next raycast then updates what
  // it moved.
  s.seenChanges = changes;
}

// A graphic's map into its canvas's space, composed from the canvas down as gathering composes it.
Affine mapOf(const CanvasTargets& list, Graphic* g) {
  static std::vector<Transform*> path;
  path.clear();
  Transform* top = list.canvas->transform();
  for (Transform* t = g->transform(); t && t != top; t = t->parent()) path.push_back(t);
  Affine m = list.start;
  for (size_t i = path.size(); i-- > 0;) m = m.then(path[i]);
  return m;
}

// Brings the targets of graphics that moved or changed their rect up to date in place; false when they
// must be gathered again (the target changed kind, or a canvas itself moved).
bool updateChanged(State& s) {
  s.moved.clear();
  if (!Transform::changedSince(s.seenChanges, s.moved)) return false;
  s.found.clear();
  for (Transform* t : s.moved) {
    for (Canvas* c : s.canvases)
      if (c->transform()->IsChildOf(t)) return false;  // the canvas's own place changed
    // The graphics of the subtree: each may sit in any canvas's lists.
    std::vector<Transform*> stack{t};
    while (!stack.empty()) {
      Transform* at = stack.back();
      stack.pop_back();
      for (Component* comp : at->gameObject()->components())
        if (comp->type()->isA(Graphic::staticType())) s.found.push_back(static_cast<Graphic*>(comp));
      stack.insert(stack.end(), at->children().begin(), at->children().end());
    }
  }
  for (const Graphic* g : s.changed) s.found.push_back(const_cast<Graphic*>(g));
  s.changed.clear();
  std::sort(s.found.begin(), s.found.end());
  s.found.erase(std::unique(s.found.begin(), s.found.end()), s.found.end());
  s.updated = 0;
  for (Graphic* g : s.found) {
    for (size_t i = 0; i < s.canvases.size(); ++i) {
      CanvasTargets& list = s.lists[i];
      auto it = list.places.find(g);
      if (it == list.places.end()) continue;
      CanvasTargets::Place place = it->second;
      Affine m = mapOf(list, g);
      CanvasTargets::Kind kind;
      Target t;
      Box box;
      if (place.kind == CanvasTargets::kNone) {
        // Nothing to hit before: still nothing, or gather again to give it its place in the order.
        if (makeTarget(g, 0, m, kind, t, box)) return false;
        continue;
      }
      Target* old = place.kind == CanvasTargets::kPlane    ? &list.plane[place.index]
                    : place.kind == CanvasTargets::kOffset ? &list.offset[place.index]
                                                           : &list.tilted[place.index];
      if (!makeTarget(g, old->depth, m, kind, t, box) || kind != place.kind) return false;
      *old = t;
      if (kind == CanvasTargets::kPlane) {
        list.planeBoxes[place.index] = box;
        if (!list.planeGrid.moved(place.index, list.planeBoxes.size())) list.planeGrid.build(list.planeBoxes);
      } else if (kind == CanvasTargets::kOffset) {
        list.offsetBoxes[place.index] = box;
        list.offsetZ[place.index] = m.m[11];
      }
      ++s.updated;
    }
  }
  return true;
}

State& current() {
  State& s = state();
  uint64_t changes = Transform::changeCount();
  if (s.gatheredEpoch != s.epoch || s.gatheredHierarchy != Transform::hierarchyCount()) {
    gatherAll(s);
  } else if (s.seenChanges != changes || !s.changed.empty()) {
    if (!updateChanged(s)) gatherAll(s);
    s.seenChanges = changes;
  }
  return s;
}

}  // namespace

void RaycastTargets::markDirty() {
  ++state().epoch;
}

void RaycastTargets::markChanged(const Graphic* graphic) {
  State& s = state();
  // Many changes without a raycast between: gathering again costs less than following them.
  if (s.changed.size() >= 1024) {
    s.changed.clear();
    markDirty();
    return;
  }
  s.changed.push_back(graphic);
}

uint64_t RaycastTargets::updatedCount() {
  return state().updated;
}

const std::vector<Canvas*>& RaycastTargets::canvases() {
  return current().canvases;
}

uint64_t RaycastTargets::gatherCount() {
  return state().gathers;
}

void RaycastTargets::candidates(size_t index, Vector2 point, const Camera* camera,
                                std::vector<RaycastCandidate>& out) {
  State& s = current();
  if (index >= s.canvases.size()) return;
  const CanvasTargets& list = s.lists[index];
  // Graphics turned out of the canvas plane: the exact test through their transforms.
  for (const Target& t : list.tilted)
    if (t.graphic->IsPointInside(point, camera)) out.push_back({t.graphic, t.depth});
  if (list.plane.empty() && list.offset.empty()) return;
  // The pointer's ray in the root canvas's space, where every other target lies in a plane z = const.
  Ray ray = RectTransformUtility::ScreenPointToRay(camera, point);
  if (std::fabs(Vector3::Dot(ray.direction, list.normal)) < 1e-6f) return;  // the canvas is seen edge-on
  Vector3 o = list.toCanvas.MultiplyPoint(ray.origin), d = list.toCanvas.MultiplyVector(ray.direction);
  if (d.z == 0) return;
  auto at = [&](float z, float& x, float& y) {
    float t = (z - o.z) / d.z;
    // A camera sees only what lies in front of it; an overlay canvas sees along the whole line.
    if (camera && t < 0) return false;
    x = o.x + t * d.x, y = o.y + t * d.y;
    return true;
  };
  float x, y;
  if (at(0, x, y)) {
    const Box* boxes = list.planeBoxes.data();
    list.planeGrid.visit(x, y, list.planeBoxes.size(), [&](size_t i) {
      if (boxes[i].contains(x, y) && list.plane[i].contains(x, y))
        out.push_back({list.plane[i].graphic, list.plane[i].depth});
    });
  }
  for (size_t i = 0; i < list.offset.size(); ++i)
    if (at(list.offsetZ[i], x, y) && list.offsetBoxes[i].contains(x, y) && list.offset[i].contains(x, y))
      out.push_back({list.offset[i].graphic, list.offset[i].depth});
}

}  // namespace korva
