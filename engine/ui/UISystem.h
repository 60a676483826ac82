#pragma once
// The UI pass of a frame: rebuild dirty graphics, then draw every canvas into its draw list.
#include <vector>

#include "engine/render/DrawList.h"

namespace korva {

class Canvas;
class Graphic;
class Text;

// Per-frame counts, for --stats and tests.
struct UIStats {
  int rebuiltGraphics = 0;  // geometry rebuilds in the last pass
  int rebuiltLists = 0;     // canvases whose draw list changed
  int updatedInPlace = 0;   // graphics whose vertices were replaced where they stood in their list
  int drawCommands = 0;     // draw commands over every canvas
  int vertices = 0;
};

class UISystem {
 public:
  // Runs the UI pass now (the frame's UI phase calls it; tests may too).
  static void Update();
  // Fills the layers to draw this frame (the renderer's UiLayerSource).
  static void CollectLayers(std::vector<UiLayer>& out);
  // The hook to hand the renderer.
  static UiLayerSource layerSource();
  // The counts of the last pass.
  static const UIStats& stats();
  // Every enabled canvas, in the order they were enabled.
  static const std::vector<Canvas*>& canvases();

  // Bookkeeping for the toolkit's own classes.
  static void queueRebuild(Graphic* g);
  static void forget(Graphic* g);
  static void addCanvas(Canvas* c);
  static void removeCanvas(Canvas* c);
  static void addText(Text* t);
  static void removeText(Text* t);
  static const std::vector<Text*>& texts();
  // Something under the canvases changed that the geometry does not show (enable flags, materials).
  static void markCanvasesDirty();
};

}  // namespace korva
