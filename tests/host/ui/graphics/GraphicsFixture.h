#pragma once
// Shared pieces of the UI graphics tests: a canvas with child graphics of a size and pivot, and the
// triangles of a graphic's last rebuild.
#include <array>
#include <string>
#include <vector>

#include "engine/assets/Font.h"
#include "engine/core/ObjectStore.h"

#include "engine/core/EngineFixture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiFixture.h"

namespace korva::host::test {

using Triangle = std::array<int, 3>;

// The triangles of the graphic's last rebuild.
inline std::vector<Triangle> triangles(const Graphic* g) {
  const auto& idx = g->mesh().indices();
  std::vector<Triangle> out;
  for (size_t i = 0; i + 2 < idx.size(); i += 3)
    out.push_back({int(idx[i]), int(idx[i + 1]), int(idx[i + 2])});
  return out;
}
// The position of a vertex of the graphic's last rebuild.
inline Vector3 at(const Graphic* g, int vertex) {
  return g->mesh().vertices().at(size_t(vertex)).position;
}

class GraphicsTest : public korva::test::EngineTest {
 protected:
  // A child graphic of the canvas with a rect of w x h at its centre and the pivot.
  template <class T>
  T* child(float w, float h, Vector2 pivot = {0.5f, 0.5f}) {
    auto* g = korva::test::makeChild<T>(canvas, {0, 0, w, h});
    g->rectTransform()->setPivot(pivot);
    return g;
  }
  // The triangles of the graphic's geometry, rebuilt now.
  static std::vector<Triangle> rebuild(Graphic* g) {
    g->Rebuild();
    return triangles(g);
  }

  Canvas* canvas = korva::test::makeCanvas(400, 300);
};

}  // namespace korva::host::test
