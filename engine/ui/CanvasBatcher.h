#pragma once
// Turns a canvas's tree into its draw list: graphics in hierarchy order, masks and clips applied,
// runs of equal material, texture, clip and stencil state merged into one draw command.

namespace korva {

class Canvas;

class CanvasBatcher {
 public:
  // Builds the canvas's list again when anything it shows changed (or when forced); true if it did.
  static bool build(Canvas& canvas, bool force);
};

}  // namespace korva
