#include "engine/ui/CanvasBatcher.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"

namespace korva {

namespace {

// One graphic to draw, with everything that decides how, and where its vertices went in the list.
struct Item {
  Graphic* graphic;
  Matrix4x4 toCanvas;
  float alpha;
  bool clip;  // the shader clips to clipRect (rect masks)
  Rect clipRect;
  bool cull;  // drawn only where cullRect shows it (rect masks and stencil masks): culled when wholly outside
  Rect cullRect;
  StencilMode stencil;
  uint8_t ref;
  bool colorWrite;
  const Material* material;
  const Texture2D* texture;
  uint64_t meshVersion = 0;
  bool empty = true;  // no triangles: takes no part in the draw order
  bool hasBounds = false;
  Rect bounds;  // the mesh's bounds through its matrix, in canvas space (boundsOf)
  // In the list, after the last fill.
  uint32_t run = 0;  // the stretch of the order it may move in (mask writes and erases stand alone)
  uint32_t pos = 0;  // its place in the draw order
  bool drawn = false;
  bool opaque = false;  // every pixel it draws is fully opaque
  uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
  Rect drawnBounds;  // the bounds of its vertices in the list
};

struct WalkState {
  float alpha = 1;
  bool clip = false;
  Rect clipRect;
  bool cull = false;
  Rect cullRect;
  uint8_t depth = 0;  // enclosing stencil masks
};

// Transforms a point by a column-major matrix with the translation in elements 12 to 14; the
// bottom row is ignored, so no perspective divide.
Vector3 affine(const Matrix4x4& m, Vector3 p) {
  return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
          m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
          m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// Disjoint rects give a zero size, not a negative one: spans 0 to 10 and 20 to 30 give x0 = 20, x1
// = 10 and width 0.
Rect intersect(Rect a, Rect b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

Rect unite(Rect a, Rect b) {
  if (a.width <= 0 && a.height <= 0) return b;
  if (b.width <= 0 && b.height <= 0) return a;
  float x0 = std::min(a.xMin(), b.xMin()), y0 = std::min(a.yMin(), b.yMin());
  float x1 = std::max(a.xMax(), b.xMax()), y1 = std::max(a.yMax(), b.yMax());
  return {x0, y0, x1 - x0, y1 - y0};
}

// The bounds in canvas space of a local rect's corners through a matrix.
Rect boundsThrough(const Matrix4x4& m, Rect r) {
  Vector3 c[4] = {affine(m, {r.xMin(), r.yMin()}), affine(m, {r.xMin(), r.yMax()}), affine(m, {r.xMax(), r.yMax()}),
                  affine(m, {r.xMax(), r.yMin()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The rect of a transform in canvas space (the bounds of its corners), shrunk by padding.
Rect canvasRect(RectTransform* rt, const Matrix4x4& m, Vector4 padding) {
  Rect r = rt->rect();
  r = {r.x + padding.x, r.y + padding.y, r.width - padding.x - padding.z, r.height - padding.y - padding.w};
  Rect b = boundsThrough(m, r);
  return {b.x, b.y, std::max(0.f, b.width), std::max(0.f, b.height)};
}

// Bit for bit, as a cache compares: a matrix computed the same way again is the same.
bool sameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
  return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

// A child's matrix from its parent's: parent * TRS(child), with the same arithmetic as that product when
// the child is only moved (most UI objects are): every sum in the same order, so either way gives the
// same bits.
Matrix4x4 childMatrix(const Matrix4x4& parent, const Transform* t) {
  if (t->localRotation() != Quaternion::identity() || t->localScale() != Vector3{1, 1, 1})
    return parent * Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
  const Vector3 p = t->localPosition();
  Matrix4x4 r;
  for (int i = 0; i < 12; ++i) r.m[i] = parent.m[i] + 0.f;  // as 0 + a * 1 + b * 0 + ... sums it
  for (int row = 0; row < 4; ++row) {
    float sum = 0;
    sum += parent.m[row] * p.x;
    sum += parent.m[4 + row] * p.y;
    sum += parent.m[8 + row] * p.z;
    sum += parent.m[12 + row] * 1.f;
    r.m[12 + row] = sum;
  }
  return r;
}

bool isMaskDraw(StencilMode m) {
  return m == StencilMode::Write || m == StencilMode::Erase;
}

// What the item's graphic shows now: its mesh's version and whether it has triangles; its bounds only
// when asked for (the draw order needs them for runs it reorders).
void takeMesh(Item& it, bool withBounds) {
  it.meshVersion = it.graphic->meshVersion();
  it.empty = it.graphic->mesh().indices().empty();
  it.hasBounds = withBounds;
  if (withBounds) it.bounds = boundsThrough(it.toCanvas, it.graphic->meshBounds());
}

const Rect& boundsOf(Item& it) {
  if (!it.hasBounds) {
    it.bounds = boundsThrough(it.toCanvas, it.graphic->meshBounds());
    it.hasBounds = true;
  }
  return it.bounds;
}

class Walker {
 public:
  Walker(Canvas& owner, std::vector<Item>& items) : m_owner(owner), m_items(items) {}

  void walk(Transform* t, const Matrix4x4& m, WalkState st) {
    GameObject* go = t->gameObject();
    if (!go->activeSelf()) return;
    Graphic* graphic = nullptr;
    Mask* mask = nullptr;
    RectMask2D* rectMask = nullptr;
    for (Component* c : go->components()) {
      const TypeInfo* type = c->type();
      if (!graphic && type->isA(Graphic::staticType())) {
        graphic = static_cast<Graphic*>(c);
      } else if (type->isA(Mask::staticType())) {
        mask = static_cast<Mask*>(c);
      } else if (type->isA(RectMask2D::staticType())) {
        rectMask = static_cast<RectMask2D*>(c);
      } else if (type->isA(CanvasGroup::staticType())) {
        auto* g = static_cast<CanvasGroup*>(c);
        if (g->enabled()) st.alpha = (g->ignoreParentGroups() ? 1 : st.alpha) * g->alpha();
      } else if (type->isA(Canvas::staticType()) && c != &m_owner) {
        // A nested canvas that sorts on its own draws its tree into its own list.
        auto* nested = static_cast<Canvas*>(c);
        if (nested->enabled() && nested->overrideSorting()) return;
      }
    }
    bool drawGraphic = graphic && graphic->enabled();
    bool masking = mask && mask->enabled() && drawGraphic;
    size_t maskItem = m_items.size();
    if (masking) {
      emit(graphic, m, st, StencilMode::Write, uint8_t(st.depth + 1), mask->showMaskGraphic());
    } else if (drawGraphic) {
      bool maskable = graphic->maskable();
      emit(graphic, m, st, maskable && st.depth > 0 ? StencilMode::Test : StencilMode::None, st.depth, true,
           maskable);
    }
    WalkState inner = st;
    if (masking) {
      ++inner.depth;
      // Nothing of the subtree shows outside the mask's graphic: what lies wholly outside it is culled.
      Item& it = m_items[maskItem];
      Rect shown = boundsOf(it);
      if (it.empty) shown.width = shown.height = 0;
      inner.cullRect = inner.cull ? intersect(inner.cullRect, shown) : shown;
      inner.cull = true;
    }
    if (rectMask && rectMask->enabled())
      if (auto* rt = objectCast<RectTransform>(t)) {
        Rect r = canvasRect(rt, m, rectMask->padding());
        inner.clipRect = inner.clip ? intersect(inner.clipRect, r) : r;
        inner.clip = true;
        inner.cullRect = inner.cull ? intersect(inner.cullRect, r) : r;
        inner.cull = true;
      }
    for (Transform* child : t->children()) walk(child, childMatrix(m, child), inner);
    if (masking) emit(graphic, m, st, StencilMode::Erase, uint8_t(st.depth + 1), false);
  }

 private:
  void emit(Graphic* g, const Matrix4x4& m, const WalkState& st, StencilMode stencil, uint8_t ref,
            bool colorWrite, bool clipped = true) {
    const Material* mat = g->material() ? g->material() : g->defaultMaterial();
    Item& it = m_items.emplace_back();
    it.graphic = g;
    it.toCanvas = m;
    it.alpha = st.alpha;
    it.clip = clipped && st.clip;
    it.clipRect = st.clipRect;
    it.cull = clipped && st.cull;
    it.cullRect = st.cullRect;
    it.stencil = stencil;
    it.ref = ref;
    it.colorWrite = colorWrite;
    it.material = mat;
    it.texture = g->mainTexture();
    takeMesh(it, false);
  }
  Canvas& m_owner;
  std::vector<Item>& m_items;
};

// What a walk found that decides the list, compared with what the list was made from.
bool sameItems(const std::vector<Item>& a, const std::vector<Item>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Item &x = a[i], &y = b[i];
    if (x.graphic != y.graphic || x.meshVersion != y.meshVersion || !sameMatrix(x.toCanvas, y.toCanvas) ||
        x.alpha != y.alpha || x.clip != y.clip || (x.clip && !(x.clipRect == y.clipRect)) || x.cull != y.cull ||
        (x.cull && !(x.cullRect == y.cullRect)) || x.stencil != y.stencil || x.ref != y.ref ||
        x.colorWrite != y.colorWrite || x.material != y.material || x.texture != y.texture)
      return false;
  }
  return true;
}

bool sameBatch(const DrawCommand& c, const Item& it) {
  return c.material == it.material && c.texture == it.texture && c.clipEnabled == it.clip &&
         (!it.clip || c.clipRect == it.clipRect) && c.stencil == it.stencil && c.stencilRef == it.ref &&
         c.colorWrite == it.colorWrite;
}

// Must compare the same state as sameBatch: items grouped here as one kind are expected to merge
// there.
bool sameKey(const Item& a, const Item& b) {
  return a.material == b.material && a.texture == b.texture && a.clip == b.clip &&
         (!a.clip || a.clipRect == b.clipRect) && a.stencil == b.stencil && a.ref == b.ref &&
         a.colorWrite == b.colorWrite;
}

// Sharing only an edge is no overlap, so tiles spanning 0 to 10 and 10 to 20 can be reordered
// freely.
bool overlaps(const Rect& a, const Rect& b) {
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

constexpr size_t kMaxRun = 512;

}  // namespace

struct CanvasBatch {
  std::vector<Item> items;       // hierarchy order
  std::vector<uint32_t> order;   // the draw order, of the items with triangles
  std::vector<uint8_t> reordered;  // per run: its items were ordered by overlap (else hierarchy order)
  std::unordered_map<const Graphic*, uint32_t> index;  // each graphic's item (a mask's writing one)
  bool indexed = false;  // index holds the items (made when an update first needs it)
  Matrix4x4 start;               // the canvas's space to its root canvas's
  float alpha = 1;               // of the groups above a nested canvas
};

namespace {

// The draw order: hierarchy order, except that a graphic may move earlier past graphics it does not
// overlap, to join a batch of its kind. Each graphic gets a depth one above the deepest earlier graphic
// of another kind that it overlaps (the same depth as one of its own kind), and graphics are drawn by
// depth, then by kind: whatever overlaps keeps its order, so the picture is the same with fewer draws.
// Mask writes and erases stay where they are and bound the reordering; runs longer than kMaxRun keep
// hierarchy order (the overlap test is quadratic).
void drawOrder(CanvasBatch& b) {
  std::vector<Item>& items = b.items;
  std::vector<uint32_t>& order = b.order;
  order.clear();
  order.reserve(items.size());
  b.reordered.clear();
  static std::vector<int> depth, kind;
  static std::vector<const Item*> kinds;
  static std::vector<uint32_t> run, idx;
  auto flush = [&] {
    const auto runId = uint32_t(b.reordered.size());
    for (uint32_t i : run) items[i].run = runId;
    if (run.size() > kMaxRun) {
      b.reordered.push_back(0);
      order.insert(order.end(), run.begin(), run.end());
      run.clear();
      return;
    }
    b.reordered.push_back(1);
    depth.clear(), kind.clear(), kinds.clear();
    for (uint32_t i : run) boundsOf(items[i]);
    for (size_t r = 0; r < run.size(); ++r) {
      const Item& it = items[run[r]];
      int k = 0;
      while (k < int(kinds.size()) && !sameKey(*kinds[size_t(k)], it)) ++k;
      if (k == int(kinds.size())) kinds.push_back(&it);
      kind.push_back(k);
      int d = 0;
      for (size_t j = 0; j < r; ++j)
        if (overlaps(items[run[j]].bounds, it.bounds)) d = std::max(d, depth[j] + (kind[j] == k ? 0 : 1));
      depth.push_back(d);
    }
    idx.resize(run.size());
    for (uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](uint32_t x, uint32_t y) {
      return depth[x] != depth[y] ? depth[x] < depth[y] : kind[x] < kind[y];
    });
    for (uint32_t i : idx) order.push_back(run[i]);
    run.clear();
  };
  for (uint32_t i = 0; i < items.size(); ++i) {
    if (items[i].empty) continue;
    if (isMaskDraw(items[i].stencil)) {
      flush();
      items[i].run = uint32_t(b.reordered.size());
      b.reordered.push_back(0);
      order.push_back(i);
    } else {
      run.push_back(i);
    }
  }
  flush();
  for (uint32_t p = 0; p < order.size(); ++p) items[order[p]].pos = p;
}

// True while the draw order still keeps every overlapping pair of the moved items' runs in hierarchy
// order (what drawOrder guarantees, so the picture is what a new order would give).
bool orderHolds(const CanvasBatch& b, const std::vector<uint32_t>& moved) {
  for (uint32_t m : moved) {
    const Item& x = b.items[m];
    if (x.empty || !b.reordered[x.run]) continue;
    for (const Item& y : b.items)
      if (&y != &x && !y.empty && y.run == x.run && overlaps(x.bounds, y.bounds) &&
          ((&x < &y) != (x.pos < y.pos)))
        return false;
  }
  return true;
}

// The item's vertices in canvas space (with its groups' alpha) appended to `out`; their bounds, and
// whether every vertex is fully opaque.
Rect appendVertices(const Item& it, std::vector<UIVertex>& out, bool& opaque) {
  const std::vector<StreamVertex>& mesh = it.graphic->mesh().vertices();
  opaque = true;
  if (mesh.empty()) return {};
  const size_t base = out.size();
  out.resize(base + mesh.size());
  UIVertex* dst = out.data() + base;
  const bool fade = it.alpha != 1;
  const float a = std::clamp(it.alpha, 0.f, 1.f);
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  uint8_t alpha = 255;
  for (const StreamVertex& v : mesh) {
    UIVertex o{affine(it.toCanvas, v.position), v.color, v.uv0, v.uv1};
    if (fade) o.color.a = uint8_t(a * o.color.a);
    alpha &= o.color.a;
    x0 = std::min(x0, o.position.x), x1 = std::max(x1, o.position.x);
    y0 = std::min(y0, o.position.y), y1 = std::max(y1, o.position.y);
    *dst++ = o;
  }
  opaque = alpha == 255;
  return {x0, y0, x1 - x0, y1 - y0};
}

// Whether what the item draws is opaque everywhere: the default shader (texture times vertex colour), an
// opaque texture (or none: white) and opaque vertices, drawn plainly (no mask writing, no hidden colour).
bool drawsOpaque(const Item& it, bool opaqueVertices) {
  return opaqueVertices && !it.material && (!it.texture || it.texture->isOpaque()) && it.colorWrite &&
         !isMaskDraw(it.stencil);
}

bool culled(const Item& it, const Rect& v) {
  if (!it.cull || isMaskDraw(it.stencil)) return false;  // mask writes and erases always draw
  const Rect& c = it.cullRect;
  return v.xMax() < c.xMin() || v.xMin() > c.xMax() || v.yMax() < c.yMin() || v.yMin() > c.yMax();
}

// Fills the list from the batch in its draw order; graphics wholly outside what shows them are culled.
void fill(DrawList& list, CanvasBatch& b) {
  list.clear();
  for (Item& it : b.items) it.drawn = false, it.vertexCount = it.indexCount = 0;
  for (uint32_t at : b.order) {
    Item& it = b.items[at];
    const auto base = uint32_t(list.vertices.size());
    bool opaqueVertices;
    Rect bounds = appendVertices(it, list.vertices, opaqueVertices);
    if (culled(it, bounds)) {
      list.vertices.resize(base);
      continue;
    }
    const std::vector<uint32_t>& meshIndices = it.graphic->mesh().indices();
    const auto first = uint32_t(list.indices.size());
    list.indices.resize(first + meshIndices.size());
    uint32_t* dst = list.indices.data() + first;
    for (uint32_t i : meshIndices) *dst++ = base + i;
    it.drawn = true;
    it.firstVertex = base;
    it.vertexCount = uint32_t(list.vertices.size()) - base;
    it.firstIndex = first;
    it.indexCount = uint32_t(meshIndices.size());
    it.drawnBounds = bounds;
    it.opaque = drawsOpaque(it, opaqueVertices);
    // A batch draws without blending only when all of it is opaque.
    if (!list.commands.empty() && sameBatch(list.commands.back(), it)) {
      list.commands.back().indexCount += it.indexCount;
      list.commands.back().opaque = list.commands.back().opaque && it.opaque;
      continue;
    }
    DrawCommand c;
    c.material = it.material;
    c.texture = it.texture;
    c.firstIndex = first;
    c.indexCount = it.indexCount;
    c.clipEnabled = it.clip;
    c.clipRect = it.clip ? it.clipRect : Rect{};
    c.stencil = it.stencil;
    c.stencilRef = it.ref;
    c.colorWrite = it.colorWrite;
    c.opaque = it.opaque;
    list.commands.push_back(c);
  }
}

// The canvas's space to its root canvas's, and the alpha of the groups above a nested canvas.
void placeOf(Canvas& canvas, Matrix4x4& start, float& alpha) {
  Canvas* root = canvas.rootCanvas();
  start = Matrix4x4{};
  alpha = 1;
  if (root == &canvas) return;
  start = root->transform()->worldToLocalMatrix() * canvas.transform()->localToWorldMatrix();
  if (Transform* parent = canvas.transform()->parent()) alpha = CanvasGroup::GroupAlpha(parent->gameObject());
}

// A graphic's matrix into the canvas's space, composed from the canvas down as the walk composes it.
Matrix4x4 matrixOf(const CanvasBatch& b, const Canvas& canvas, const Graphic& g) {
  static std::vector<Transform*> path;
  path.clear();
  const Transform* top = canvas.transform();
  for (Transform* t = g.transform(); t && t != top; t = t->parent()) path.push_back(t);
  Matrix4x4 m = b.start;
  for (size_t i = path.size(); i-- > 0;) m = childMatrix(m, path[i]);
  return m;
}

}  // namespace

bool CanvasBatcher::build(Canvas& canvas, bool force) {
  static std::vector<Item> items;
  items.clear();
  Matrix4x4 start;
  float alpha;
  placeOf(canvas, start, alpha);
  WalkState st;
  st.alpha = alpha;
  Walker(canvas, items).walk(canvas.transform(), start, st);
  canvas.m_list.transform = canvas.canvasToClip();
  std::shared_ptr<CanvasBatch>& batch = canvas.m_batch;
  if (!force && batch && sameItems(items, batch->items)) return false;
  if (!batch) batch = std::make_shared<CanvasBatch>();
  CanvasBatch& b = *batch;
  std::swap(b.items, items);
  b.start = start;
  b.alpha = alpha;
  b.indexed = false;
  drawOrder(b);
  fill(canvas.m_list, b);
  canvas.m_list.markChanged();
  return true;
}

bool CanvasBatcher::update(Canvas& canvas, const std::vector<Graphic*>& changed, int& inPlace) {
  std::shared_ptr<CanvasBatch>& batch = canvas.m_batch;
  // Many changes at once: the walk's way is the cheaper one (no lookups, the matrices composed on the way).
  if (!batch || changed.size() > batch->items.size() / 4 + 16) return build(canvas, false);
  CanvasBatch& b = *batch;
  DrawList& list = canvas.m_list;
  list.transform = canvas.canvasToClip();
  Matrix4x4 start;
  float alpha;
  placeOf(canvas, start, alpha);
  if (!sameMatrix(start, b.start) || alpha != b.alpha) return build(canvas, true);
  if (!b.indexed) {
    b.index.clear();
    for (uint32_t i = 0; i < b.items.size(); ++i) b.index.emplace(b.items[i].graphic, i);
    b.indexed = true;
  }
  // The items that changed, with the area their old pixels covered.
  static std::vector<uint32_t> touched, moved;
  touched.clear(), moved.clear();
  Rect area;
  bool reorder = false;
  for (Graphic* g : changed) {
    auto found = b.index.find(g);
    if (found == b.index.end()) continue;  // not drawn by this canvas
    Item& it = b.items[found->second];
    if (isMaskDraw(it.stencil)) return build(canvas, true);  // what it masks changes with it
    const Material* mat = g->material() ? g->material() : g->defaultMaterial();
    if (mat != it.material || g->mainTexture() != it.texture) return build(canvas, true);
    Matrix4x4 m = matrixOf(b, canvas, *g);
    if (it.meshVersion == g->meshVersion() && sameMatrix(m, it.toCanvas)) continue;
    if (it.drawn) area = unite(area, it.drawnBounds);
    bool wasEmpty = it.empty;
    // Only runs the draw order reordered keep bounds: a graphic there that moved may now overlap another.
    bool ordered = b.reordered.size() > it.run && b.reordered[it.run];
    Rect was = it.bounds;
    it.toCanvas = m;
    takeMesh(it, ordered);
    if (wasEmpty != it.empty) reorder = true;
    else if (ordered && !it.empty && !(was == it.bounds)) moved.push_back(found->second);
    touched.push_back(found->second);
  }
  if (touched.empty()) return false;
  if (!reorder) reorder = !orderHolds(b, moved);
  // In place: each touched item drawn before and now, with as many vertices and the same triangles.
  static std::vector<UIVertex> scratch;
  static std::vector<VertexRange> ranges;
  ranges.clear();
  bool refill = reorder;
  for (uint32_t at : touched) {
    if (refill) break;
    Item& it = b.items[at];
    scratch.clear();
    bool opaqueVertices;
    Rect bounds = appendVertices(it, scratch, opaqueVertices);
    bool shows = !it.empty && !culled(it, bounds);
    if (!it.drawn && !shows) continue;  // neither then nor now
    const std::vector<uint32_t>& idx = it.graphic->mesh().indices();
    // Its batch's blending changes with it: the commands are made again.
    if (!it.drawn || !shows || scratch.size() != it.vertexCount || idx.size() != it.indexCount ||
        drawsOpaque(it, opaqueVertices) != it.opaque) {
      refill = true;
      break;
    }
    const uint32_t* kept = list.indices.data() + it.firstIndex;
    for (size_t i = 0; i < idx.size() && !refill; ++i) refill = kept[i] != it.firstVertex + idx[i];
    if (refill) break;
    std::copy(scratch.begin(), scratch.end(), list.vertices.begin() + it.firstVertex);
    it.drawnBounds = bounds;
    area = unite(area, bounds);
    ranges.push_back({it.firstVertex, it.firstVertex + it.vertexCount});
    ++inPlace;
  }
  if (refill) {
    // The same items in another shape: fill again (in a new order when one is needed). Nothing else
    // changed, so the pixels that change are those of the touched items, then and now.
    if (reorder) drawOrder(b);
    fill(list, b);
    for (uint32_t at : touched)
      if (b.items[at].drawn) area = unite(area, b.items[at].drawnBounds);
    list.markChanged(area, nullptr);
    return true;
  }
  if (ranges.empty()) return false;  // only graphics that showed neither then nor now
  std::sort(ranges.begin(), ranges.end(), [](const VertexRange& x, const VertexRange& y) { return x.begin < y.begin; });
  list.markChanged(area, &ranges);
  return true;
}

}  // namespace korva
