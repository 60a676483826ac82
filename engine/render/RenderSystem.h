#pragma once
// Draws the engine's frames: every enabled camera by depth (into the screen or its render texture),
// with the sprite renderers and camera canvases it sees sorted by sorting layer and order, then the
// overlay canvases and the overlay layer (the immediate-mode GUI) over everything. The frame's render phase
// (engine/frame) draws the running renderer, after LateUpdate, the UI rebuild and the GUI pass and before
// end-of-frame routines. A frame in which nothing drawn changed is not drawn again (the screen keeps the
// last one), and one in which only parts of canvases changed redraws only the screen's rectangle that
// holds them.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "engine/render/DrawList.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/OverlayLayer.h"
#include "engine/render/RenderSurface.h"

namespace korva {

class Camera;
class Material;
class SpriteRenderer;

class RenderSystem {
 public:
  explicit RenderSystem(std::unique_ptr<RenderSurface> surface);
  ~RenderSystem();

  // Starts drawing every frame into the surface (replacing a running renderer); returns it.
  static RenderSystem* start(std::unique_ptr<RenderSurface> surface);
  // Starts drawing headless at the screen's size; nullptr with `error` naming what is missing.
  static RenderSystem* startHeadless(std::string& error);
  // Stops drawing and frees the GL context.
  static void stop();
  // The running renderer, or nullptr (`korva run --no-render`, tests without drawing).
  static RenderSystem* current();
  // The UI toolkit's source of canvases, asked once per frame (kept across start and stop).
  static void setUiLayerSource(UiLayerSource source);
  // The source of the overlay layer, drawn after the overlay canvases (kept across start and stop).
  static void setOverlaySource(OverlaySource source);
  // Something drawn changed that the renderer does not see for itself (drawn by other code): the next
  // frame is drawn in full, or, given a rectangle of the screen (pixels from the lower-left corner),
  // that rectangle at least.
  static void markChanged();
  static void markChanged(Rect screenPixels);

  // Draws one frame now (the render step calls this).
  void renderFrame();
  // Draws one camera now, into its target, with the canvases of the last frame.
  void renderCamera(Camera& camera);
  // The screen as last drawn (rows bottom-up).
  ImageData captureScreen();
  // Writes the screen as last drawn to a PNG file; false with `error`.
  bool writeScreenshot(const std::string& path, std::string& error);
  // Copies a rectangle of the active target into the texture at (destX, destY).
  bool readPixelsInto(Texture2D& texture, Rect source, int destX, int destY);

  GLRenderer& gl() { return *m_gl; }
  RenderSurface& surface() { return *m_surface; }
  // The framebuffer that holds the screen: the surface's own, or the renderer's when the surface's is the
  // window system's (which keeps nothing between frames).
  unsigned screenFramebuffer();

 private:
  struct Item;
  struct OwnScreen;
  // What the next frame must draw: nothing, the rectangle `part` of the screen (pixels), or everything.
  enum class Redraw { Nothing, Part, All };
  Redraw plan(const std::vector<Camera*>& cameras, const std::vector<SpriteRenderer*>& sprites, Rect& part);
  void present();
  void drawCamera(Camera& camera, const std::vector<UiLayer>& layers,
                  const std::vector<SpriteRenderer*>& sprites);
  void drawItems(std::vector<Item>& items, const Matrix4x4& viewProjection);
  void bindScreen();
  std::vector<SpriteRenderer*> visibleSprites() const;
  bool bindRenderTexture(class RenderTexture& texture);
  // The frame's next list of a run of sprites, holding what `filled` holds.
  DrawList& spriteList(const DrawList& filled);

  std::unique_ptr<RenderSurface> m_surface;
  std::unique_ptr<GLRenderer> m_gl;
  std::unique_ptr<Material> m_spriteMaterial;
  std::vector<std::unique_ptr<DrawList>> m_spriteLists;
  DrawList m_spriteScratch;
  size_t m_spriteRuns = 0;  // runs of sprites drawn so far in this frame
  std::vector<UiLayer> m_layers;
  std::vector<const DrawList*> m_overlays;
  // What the last frame drawn was made of: everything but the canvases' lists, and each list's version.
  std::vector<uint64_t> m_key, m_lastKey;
  std::unordered_map<const DrawList*, uint64_t> m_drawn;
  bool m_redrawAll = true;
  Rect m_marked;  // marked as changed from outside, for the next frame
  std::unique_ptr<OwnScreen> m_own;
};

}  // namespace korva
