/*
 * Flattens a canvas's transform tree into items, then turns the items into vertices, indices and
 * draw commands. Walker goes depth first, carrying alpha, clip and mask depth downwards and
 * emitting an item for each graphic to draw, with a second one to erase a mask after its children.
 * The items are boiled down to a byte signature; only if it differs from the last one, or on
 * force, does fill run. fill takes the order from drawOrder, moves vertices into canvas space and
 * merges neighbours with equal state.
 */
#include "engine/ui/CanvasBatcher.h"

#include <algorithm>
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

// One graphic to draw, with everything that decides how.
struct Item {
  Graphic* graphic;
  Matrix4x4 toCanvas;
  float alpha;
  bool clip;
  // Takes part in comparisons and the signature only when clip is set.
  Rect clipRect;
  StencilMode stencil;
  // For a mask's write and erase, its own level (depth + 1); for other graphics, the number of
  // masks around them.
  uint8_t ref;
  bool colorWrite;
  const Material* material;
  const Texture2D* texture;
};

// What a parent hands down. It is passed by value, so changes made in one branch never reach its
// siblings.
struct WalkState {
  float alpha = 1;
  bool clip = false;
  Rect clipRect;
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

// The rect of a transform in canvas space (the bounds of its corners), shrunk by padding.
Rect canvasRect(RectTransform* rt, const Matrix4x4& m, Vector4 padding) {
  Rect r = rt->rect();
  // Padding is left, bottom, right, top: a width of 100 with x = 10 and z = 20 becomes 70,
  // starting 10 further right.
  r = {r.x + padding.x, r.y + padding.y, r.width - padding.x - padding.z, r.height - padding.y - padding.w};
  Vector3 c[4] = {affine(m, {r.xMin(), r.yMin()}), affine(m, {r.xMin(), r.yMax()}),
                  affine(m, {r.xMax(), r.yMax()}), affine(m, {r.xMax(), r.yMin()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

Matrix4x4 localMatrix(const Transform* t) {
  return Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
}

class Walker {
 public:
  Walker(Canvas& owner, std::vector<Item>& items) : m_owner(owner), m_items(items) {}

  void walk(Transform* t, const Matrix4x4& m, WalkState st) {
    GameObject* go = t->gameObject();
    // Inactive parents have already ended the walk above, so the object's own flag is enough here.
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
        // Groups multiply: 0.5 inside 0.5 gives 0.25, while one that ignores its parents restarts
        // at its own 0.5. It applies to this object's graphic as well as its children.
        if (g->enabled()) st.alpha = (g->ignoreParentGroups() ? 1 : st.alpha) * g->alpha();
      } else if (type->isA(Canvas::staticType()) && c != &m_owner) {
        // A nested canvas that sorts on its own draws its tree into its own list.
        auto* nested = static_cast<Canvas*>(c);
        // Leaves before anything is emitted, so neither this object nor its subtree enters the
        // owner's list.
        if (nested->enabled() && nested->overrideSorting()) return;
      }
    }
    bool drawGraphic = graphic && graphic->enabled();
    // The mask's shape is its graphic's mesh, so without an enabled graphic it does not mask.
    bool masking = mask && mask->enabled() && drawGraphic;
    if (masking) {
      // An outer mask writes 1 and its children test against 1; a mask among them writes 2, and
      // its children test against 2.
      emit(graphic, m, st, StencilMode::Write, uint8_t(st.depth + 1), mask->showMaskGraphic());
    } else if (drawGraphic) {
      bool maskable = graphic->maskable();
      // A graphic that is not maskable skips the stencil test and the rect clip alike.
      emit(graphic, m, st, maskable && st.depth > 0 ? StencilMode::Test : StencilMode::None, st.depth, true,
           maskable);
    }
    // Changes go into a copy because the erase below must use the same state as the write. The
    // rect mask therefore clips the children but not the graphic on its own object.
    WalkState inner = st;
    if (masking) ++inner.depth;
    if (rectMask && rectMask->enabled())
      if (auto* rt = objectCast<RectTransform>(t)) {
        Rect r = canvasRect(rt, m, rectMask->padding());
        inner.clipRect = inner.clip ? intersect(inner.clipRect, r) : r;
        inner.clip = true;
      }
    for (Transform* child : t->children()) walk(child, m * localMatrix(child), inner);
    // Must follow the children: it takes this mask's level out of the stencil so that later
    // siblings do not see it, and writes no colour.
    if (masking) emit(graphic, m, st, StencilMode::Erase, uint8_t(st.depth + 1), false);
  }

 private:
  void emit(Graphic* g, const Matrix4x4& m, const WalkState& st, StencilMode stencil, uint8_t ref,
            bool colorWrite, bool clipped = true) {
    if (g->mesh().indices().empty()) return;
    const Material* mat = g->material() ? g->material() : g->defaultMaterial();
    m_items.push_back(
        {g, m, st.alpha, clipped && st.clip, st.clipRect, stencil, ref, colorWrite, mat, g->mainTexture()});
  }
  Canvas& m_owner;
  std::vector<Item>& m_items;
};

// Fields are copied singly so that padding bytes never cause a false difference. The mesh is
// represented by its version. Material and texture go in as pointers, which are also what the draw
// commands hold, so only swapping them forces a rebuild.
void appendSignature(std::vector<uint8_t>& sig, const Item& it) {
  auto put = [&](const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    sig.insert(sig.end(), b, b + n);
  };
  uint64_t version = it.graphic->meshVersion();
  int id = it.graphic->GetInstanceID();
  put(&id, sizeof id);
  put(&version, sizeof version);
  put(it.toCanvas.m, sizeof it.toCanvas.m);
  put(&it.alpha, sizeof it.alpha);
  uint8_t flags[4] = {uint8_t(it.clip), uint8_t(it.stencil), it.ref, uint8_t(it.colorWrite)};
  put(flags, sizeof flags);
  if (it.clip) put(&it.clipRect, sizeof it.clipRect);
  put(&it.material, sizeof it.material);
  put(&it.texture, sizeof it.texture);
}

bool sameBatch(const DrawCommand& c, const Item& it) {
  return c.material == it.material && c.texture == it.texture && c.clipEnabled == it.clip &&
         (!it.clip || c.clipRect == it.clipRect) && c.stencil == it.stencil && c.stencilRef == it.ref &&
         c.colorWrite == it.colorWrite;
}

// Tests the vertices from `from` to the end, so it must run right after an item's vertices are
// appended, and there must be at least one. Touching the clip's edge does not count as outside.
bool outside(const Rect& clip, const std::vector<UIVertex>& v, size_t from) {
  float x0 = v[from].position.x, x1 = x0, y0 = v[from].position.y, y1 = y0;
  for (size_t i = from + 1; i < v.size(); ++i) {
    x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
  }
  return x1 < clip.xMin() || x0 > clip.xMax() || y1 < clip.yMin() || y0 > clip.yMax();
}

// Must compare the same state as sameBatch: items grouped here as one kind are expected to merge
// there.
bool sameKey(const Item& a, const Item& b) {
  return a.material == b.material && a.texture == b.texture && a.clip == b.clip &&
         (!a.clip || a.clipRect == b.clipRect) && a.stencil == b.stencil && a.ref == b.ref &&
         a.colorWrite == b.colorWrite;
}

// The item's bounds in canvas space (its mesh bounds through its matrix).
Rect canvasBounds(const Item& it) {
  Rect b = it.graphic->meshBounds();
  Vector3 c[4] = {affine(it.toCanvas, {b.xMin(), b.yMin()}), affine(it.toCanvas, {b.xMin(), b.yMax()}),
                  affine(it.toCanvas, {b.xMax(), b.yMax()}), affine(it.toCanvas, {b.xMax(), b.yMin()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Sharing only an edge is no overlap, so tiles spanning 0 to 10 and 10 to 20 can be reordered
// freely.
bool overlaps(const Rect& a, const Rect& b) {
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

// The draw order: hierarchy order, except that a graphic may move earlier past graphics it does not
// overlap, to join a batch of its kind. Each graphic gets a depth one above the deepest earlier graphic
// of another kind that it overlaps (the same depth as one of its own kind), and graphics are drawn by
// depth, then by kind: whatever overlaps keeps its order, so the picture is the same with fewer draws.
// Mask writes and erases stay where they are and bound the reordering; runs longer than kMaxRun keep
// hierarchy order (the overlap test is quadratic).
void drawOrder(const std::vector<Item>& items, std::vector<uint32_t>& order) {
  constexpr size_t kMaxRun = 512;
  order.clear();
  order.reserve(items.size());
  std::vector<Rect> bounds;
  std::vector<int> depth, kind;
  std::vector<const Item*> kinds;
  std::vector<uint32_t> run;
  // Orders the collected run, appends it to `order` and empties it for the next one.
  auto flush = [&] {
    if (run.size() > kMaxRun) {
      order.insert(order.end(), run.begin(), run.end());
      run.clear();
      return;
    }
    bounds.clear(), depth.clear(), kind.clear(), kinds.clear();
    for (uint32_t i : run) {
      const Item& it = items[i];
      bounds.push_back(canvasBounds(it));
      int k = 0;
      while (k < int(kinds.size()) && !sameKey(*kinds[size_t(k)], it)) ++k;
      if (k == int(kinds.size())) kinds.push_back(&it);
      kind.push_back(k);
      int d = 0;
      // Take A, then B of another kind over A, then a second A clear of both: the depths are 0, 1,
      // 0, so the order is A, A, B and two draws do. If the second A overlapped B its depth would
      // be 2 and it would stay last.
      for (size_t j = 0; j + 1 < bounds.size(); ++j)
        if (overlaps(bounds[j], bounds.back())) d = std::max(d, depth[j] + (kind[j] == k ? 0 : 1));
      depth.push_back(d);
    }
    std::vector<uint32_t> idx(run.size());
    for (uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
    // Has to be stable: overlapping graphics of one kind can share a depth, and only their
    // hierarchy order then decides which is on top.
    std::stable_sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
      return depth[a] != depth[b] ? depth[a] < depth[b] : kind[a] < kind[b];
    });
    for (uint32_t i : idx) order.push_back(run[i]);
    run.clear();
  };
  for (uint32_t i = 0; i < items.size(); ++i) {
    StencilMode m = items[i].stencil;
    if (m == StencilMode::Write || m == StencilMode::Erase) {
      // Flushing first keeps graphics from crossing a mask's write or erase, which would change
      // the stencil they are tested against.
      flush();
      order.push_back(i);
    } else {
      run.push_back(i);
    }
  }
  flush();
}

void fill(DrawList& list, const std::vector<Item>& items) {
  list.clear();
  // Kept between calls to reuse its memory, as are the buffers in build, so builds must not
  // overlap or nest.
  static std::vector<uint32_t> order;
  drawOrder(items, order);
  for (uint32_t at : order) {
    const Item& it = items[at];
    const VertexHelper& mesh = it.graphic->mesh();
    size_t base = list.vertices.size();
    list.vertices.reserve(base + mesh.vertices().size());
    for (const StreamVertex& v : mesh.vertices()) {
      UIVertex out{affine(it.toCanvas, v.position), v.color, v.uv0, v.uv1};
      // Group alpha is baked into the vertex colour, so differing alphas do not split a batch. The
      // product is truncated: 255 at 0.5 becomes 127.
      if (it.alpha != 1) out.color.a = uint8_t(std::clamp(it.alpha, 0.f, 1.f) * out.color.a);
      list.vertices.push_back(out);
    }
    // Graphics wholly outside their clip are culled (mask writes and erases always draw).
    if (it.clip && it.stencil != StencilMode::Write && it.stencil != StencilMode::Erase &&
        outside(it.clipRect, list.vertices, base)) {
      // No indices have been added yet, so dropping the vertices undoes the item completely.
      list.vertices.resize(base);
      continue;
    }
    uint32_t first = uint32_t(list.indices.size());
    // Mesh indices start at 0, so they are shifted by the vertices already in the list: with base
    // 4, index 2 becomes 6.
    for (uint32_t i : mesh.indices()) list.indices.push_back(uint32_t(base) + i);
    uint32_t count = uint32_t(list.indices.size()) - first;
    if (!list.commands.empty() && sameBatch(list.commands.back(), it)) {
      // Growing the count is enough because indices are only appended, so the new ones directly
      // follow that command's range.
      list.commands.back().indexCount += count;
      continue;
    }
    DrawCommand c;
    c.material = it.material;
    c.texture = it.texture;
    c.firstIndex = first;
    c.indexCount = count;
    c.clipEnabled = it.clip;
    c.clipRect = it.clip ? it.clipRect : Rect{};
    c.stencil = it.stencil;
    c.stencilRef = it.ref;
    c.colorWrite = it.colorWrite;
    list.commands.push_back(c);
  }
  list.markChanged();
}

}  // namespace

bool CanvasBatcher::build(Canvas& canvas, bool force) {
  static std::vector<Item> items;
  static std::vector<uint8_t> sig;
  items.clear();
  sig.clear();
  Canvas* root = canvas.rootCanvas();
  Matrix4x4 start;
  if (root != &canvas)
    start = root->transform()->worldToLocalMatrix() * canvas.transform()->localToWorldMatrix();
  // Starts with no clip and no mask depth, so masks above a nested canvas do not act on its list.
  WalkState st;
  // A nested canvas with a list of its own still takes the alpha of the groups above it.
  if (Transform* parent = canvas.transform()->parent(); parent && root != &canvas)
    st.alpha = CanvasGroup::GroupAlpha(parent->gameObject());
  Walker(canvas, items).walk(canvas.transform(), start, st);
  sig.reserve(items.size() * 112);
  for (const Item& it : items) appendSignature(sig, it);
  // Set before the early return: vertices are in canvas space, so a camera move needs only this
  // matrix and no rebuild.
  canvas.m_list.transform = canvas.canvasToClip();
  if (!force && sig == canvas.m_signature) return false;
  canvas.m_signature = sig;
  fill(canvas.m_list, items);
  return true;
}

}  // namespace korva
