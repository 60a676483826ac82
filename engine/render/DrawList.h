#pragma once
// What the UI toolkit hands the renderer: per canvas, vertices and draw commands in submission order.
// The renderer owns the GL objects; the toolkit owns the geometry. Neither includes the other's
// implementation headers, only this one.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace korva {

class Camera;
class Material;
class Texture2D;

// One vertex of a UI mesh: position in the canvas's space, 8-bit colour, two texture coordinates.
struct UIVertex {
  Vector3 position;
  Color32 color;
  Vector2 uv0;
  Vector2 uv1;
};

// How a draw touches the stencil buffer (masks): keep it, write its ref where it draws, or restore.
// With the mask depth d in stencilRef: Test draws where the stencil equals d; Write draws where it
// equals d - 1 and increments it (to d); Erase draws where it equals d and decrements it (back to d - 1).
// None ignores the stencil. The stencil is cleared to 0 at the start of every camera and overlay pass.
enum class StencilMode : uint8_t { None, Test, Write, Erase };

// One draw: a run of indices drawn with one material, texture and clip.
struct DrawCommand {
  const Material* material = nullptr;  // nullptr: the default UI shader
  const Texture2D* texture = nullptr;  // nullptr: a white pixel
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  bool clipEnabled = false;  // rectangular clip, in the canvas's space
  Rect clipRect;
  StencilMode stencil = StencilMode::None;
  uint8_t stencilRef = 0;  // the mask depth the draw tests against or writes
  bool colorWrite = true;  // false for a mask that shows nothing of itself
  bool opaque = false;     // every pixel it draws is fully opaque: drawn without blending
};

// A run of vertices of a list, [begin, end).
struct VertexRange {
  uint32_t begin = 0, end = 0;
};

// A stamp no draw list had before; see DrawList::version.
inline uint64_t nextDrawListVersion() {
  static uint64_t last = 0;
  return ++last;
}

// Everything one canvas draws this frame.
struct DrawList {
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<DrawCommand> commands;
  Matrix4x4 transform;  // canvas space to clip space
  // Which geometry this is: the renderer uploads vertices and indices again only when it changes.
  // 0 means "unknown" (uploaded every frame); call markChanged() after refilling the list.
  uint64_t version = 0;
  // What changed from the version before the current one, when the maker of the list knows: that
  // version (0: not known, anything may have changed), a rect in the list's space that holds every
  // pixel the change touched (what the list drew there before and draws there now), and, when only
  // some vertices changed in place (the same counts, indices and commands), those vertices.
  uint64_t changedFrom = 0;
  Rect changedArea;
  bool onlyVerticesChanged = false;
  std::vector<VertexRange> changedVertices;
  // After refilling the list: anything may have changed.
  void markChanged() {
    changedFrom = 0;
    onlyVerticesChanged = false;
    changedVertices.clear();
    version = nextDrawListVersion();
  }
  // After changing the list in part: only pixels inside `area` differ; with `vertices`, only those vertices
  // changed and nothing else.
  void markChanged(Rect area, const std::vector<VertexRange>* vertices) {
    changedFrom = version;
    changedArea = area;
    onlyVerticesChanged = vertices != nullptr;
    if (vertices) changedVertices = *vertices; else changedVertices.clear();
    version = nextDrawListVersion();
  }
  void clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

// A canvas's place in the frame: drawn by a camera (world or camera space) or over everything (overlay).
struct UiLayer {
  const Camera* camera = nullptr;  // nullptr: screen-space overlay, drawn after every camera
  int sortingLayerValue = 0;       // order of the sorting layer, then
  int sortingOrder = 0;            // order inside it; equal keys keep submission order
  const DrawList* list = nullptr;
  int layer = -1;  // the canvas object's layer: a camera whose culling mask lacks it skips it (-1: never)
};

// The UI toolkit's hook: fills the layers to draw this frame (called once per frame by the renderer).
using UiLayerSource = std::function<void(std::vector<UiLayer>& out)>;

}  // namespace korva
