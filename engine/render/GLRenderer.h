#pragma once
// Draws draw lists with GL ES 3.0 into whatever framebuffer is bound: programs from shaders, textures
// uploaded when their version changes, vertex buffers kept per draw list and refilled only when the
// list's version changes. Needs a current GL context for its whole life.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace korva {

class Shader;
class Texture2D;
class Material;
struct GpuProgram;

class GLRenderer {
 public:
  GLRenderer();
  ~GLRenderer();
  GLRenderer(const GLRenderer&) = delete;
  GLRenderer& operator=(const GLRenderer&) = delete;

  // Binds a framebuffer of the size as the target and sets the viewport over all of it.
  void bindTarget(unsigned framebuffer, int width, int height);
  // Limits drawing to a rectangle of the target, in pixels from its lower-left corner.
  void setViewport(Rect pixels);
  // Clears the viewport's colour, depth and stencil (colour only when `color`).
  void clear(Color color, bool clearColor = true);
  // Clears the stencil of the whole target (within the frame clip).
  void clearStencil();
  // Limits every clear and draw to a rectangle of the target, in whole pixels from its lower-left corner
  // (a frame that redraws only what changed), or lifts the limit (nullptr).
  void setFrameClip(const Rect* pixels);
  // Draws every command of the list, in order.
  void draw(const DrawList& list);
  // Reads a rectangle of the bound target (RGBA8, bottom row first), clipped to the target: `x`, `y`,
  // `width` and `height` become the part that was read.
  std::vector<Color32> readPixels(int& x, int& y, int& width, int& height);
  // Reads a rectangle that lies inside the bound target straight into rows of `rowLength` pixels.
  void readPixels(int x, int y, int width, int height, Color32* out, int rowLength);
  // The bound target's size in pixels.
  int targetWidth() const { return m_target.width; }
  int targetHeight() const { return m_target.height; }
  // Frees GL buffers of draw lists not drawn for a few frames.
  void endFrame();

  // Binds the GL texture that shows a texture (uploaded when its version changed), or the white pixel.
  unsigned textureName(const Texture2D* texture);
  // The program of a shader, or nullptr when it cannot be built (reported once).
  GpuProgram* program(const Shader* shader);
  // The shader a material draws with: its own, or the default UI shader when that is missing or broken.
  const Shader* shaderOf(const Material* material);

 private:
  struct ListBuffers;
  struct Target {
    unsigned framebuffer = 0;
    int width = 0;
    int height = 0;
    Rect viewport;
  };
  ListBuffers& buffersFor(const DrawList& list);
  void applyCommand(const DrawList& list, const DrawCommand& cmd, const Shader& shader, GpuProgram& prog);
  void applyStencil(StencilMode mode, uint8_t ref);
  void applyScissor(const DrawList& list, const DrawCommand& cmd);

  // The scissor box of a rect of the target (x0, y0, x1, y1), cut to the frame clip.
  void scissor(int x0, int y0, int x1, int y1);

  Target m_target;
  bool m_frameClipped = false;
  int m_frameClip[4] = {};  // x0, y0, x1, y1
  unsigned m_white = 0;
  unsigned m_transparent = 0;
  std::unordered_map<const DrawList*, std::unique_ptr<ListBuffers>> m_lists;
  std::unordered_map<std::string, int> m_reportedShaders;
  uint64_t m_frame = 0;
  // The GL state last set, so runs of equal commands change nothing.
  GpuProgram* m_program = nullptr;
  StencilMode m_stencil = StencilMode::None;
  int m_stencilRef = -1;
  bool m_colorWrite = true;
  bool m_blend = true;
};

}  // namespace korva
