// The vertex stream for scripts: UIVertex (a vertex by value), UIVertexList, VertexHelper, and the
// Vector2List that point-list components hand out.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/VertexHelper.h"

namespace korva::binding {

namespace {
using Vertices = std::vector<StreamVertex>;

// A script's colour to 8 bits, rounded, so that a vertex colour read and written back stays the same.
Color32 toColor32(Color c) {
  // NaN becomes 0 first, because clamp would pass it through and lround has no defined result for
  // it. Then the value is clamped and rounded: 0.5 gives 127.5, stored as 128, and 128/255 read
  // back rounds to 128 again.
  auto ch = [](float v) { return uint8_t(std::lround(std::clamp(std::isnan(v) ? 0.f : v, 0.f, 1.f) * 255)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}
}  // namespace

void wrap_VertexHelper(State& s) {
  using V = StreamVertex;
  // The getters return copies, so changing a component of a vector read from a vertex leaves the
  // vertex alone until the script assigns the whole vector back.
  beginClass<V>(s, "UIVertex")
      .constructor<>()
      .property(
          "position", [](V* v) { return v->position; }, [](V* v, Vector3 p) { v->position = p; })
      .property(
          "normal", [](V* v) { return v->normal; }, [](V* v, Vector3 n) { v->normal = n; })
      .property(
          "tangent", [](V* v) { return v->tangent; }, [](V* v, Vector4 t) { v->tangent = t; })
      .property(
          "color", [](V* v) { return v->color.toColor(); }, [](V* v, Color c) { v->color = toColor32(c); })
      .property(
          "uv0", [](V* v) { return v->uv0; }, [](V* v, Vector2 uv) { v->uv0 = uv; })
      .property(
          "uv1", [](V* v) { return v->uv1; }, [](V* v, Vector2 uv) { v->uv1 = uv; })
      .property(
          "uv2", [](V* v) { return v->uv2; }, [](V* v, Vector2 uv) { v->uv2 = uv; })
      .property(
          "uv3", [](V* v) { return v->uv3; }, [](V* v, Vector2 uv) { v->uv3 = uv; });
  // New hands out a shared_ptr, so the list lives as long as its last holder, on the script side
  // or in C++.
  beginList<V>(s, "UIVertexList").function("New", [] { return std::make_shared<Vertices>(); });
  beginList<Vector2>(s, "Vector2List").function("New", [] {
    return std::make_shared<std::vector<Vector2>>();
  });
  // AddVert has two overloads, one taking a whole vertex and one taking position, colour and uv.
  // The second sends its colour through toColor32 as the color property does, so both routes round
  // alike.
  beginClass<VertexHelper>(s, "VertexHelper")
      .constructor<>()
      .property("currentVertCount", [](VertexHelper* vh) { return vh->currentVertCount(); })
      .property("currentIndexCount", [](VertexHelper* vh) { return vh->currentIndexCount(); })
      .method("Clear", [](VertexHelper* vh) { vh->Clear(); })
      .method("AddVert", [](VertexHelper* vh, const V& v) { vh->AddVert(v); })
      .method("AddVert",
              [](VertexHelper* vh, Vector3 p, Color c, Vector2 uv) { vh->AddVert(p, toColor32(c), uv); })
      .method("AddTriangle", [](VertexHelper* vh, int a, int b, int c) { vh->AddTriangle(a, b, c); })
      .method("GetUIVertexStream",
              [](VertexHelper* vh, List<V> out) {
                // A null list is refused here, before the dereference below.
                if (!out) throw InvalidArguments();
                vh->GetUIVertexStream(*out);
              })
      .method("AddUIVertexTriangleStream",
              [](VertexHelper* vh, List<V> in) {
                // The same check on the reading side; an empty list passes it, only a null one is
                // refused.
                if (!in) throw InvalidArguments();
                vh->AddUIVertexTriangleStream(*in);
              })
      .method("PopulateUIVertex", [](VertexHelper* vh, V& v, int i) { vh->PopulateUIVertex(v, i); })
      .method("SetUIVertex", [](VertexHelper* vh, const V& v, int i) { vh->SetUIVertex(v, i); });
}

}  // namespace korva::binding
