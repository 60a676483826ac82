#pragma once
// Turns a canvas's tree into its draw list: graphics in hierarchy order, masks and clips applied,
// runs of equal material, texture, clip and stencil state merged into one draw command. The canvas
// keeps what the list was made from (its batch), so that a graphic that changed alone updates its own
// vertices in the list.
#include <vector>

namespace korva {

class Canvas;
class Graphic;

// What a canvas's list was made from: each graphic drawn with its state, the draw order and where each
// graphic's vertices sit in the list (defined in CanvasBatcher.cpp).
struct CanvasBatch;

class CanvasBatcher {
 public:
  // Builds the canvas's list again from a walk of its tree when anything it shows changed (or when
  // forced); true if the list changed.
  static bool build(Canvas& canvas, bool force);
  // Brings the list up to date after some graphics changed their geometry or their place, without
  // walking the tree: their vertices are replaced where they are when their counts and triangles stand
  // (only those ranges are uploaded), the list is refilled in the same draw order otherwise, and the
  // order is made again only when a moved graphic now overlaps one it was drawn past. Graphics the
  // canvas does not draw are left alone. Builds the list from a walk when it cannot (a mask changed, a
  // graphic's material or texture, the first time); true if the list changed. `inPlace` counts the
  // graphics whose vertices were replaced where they were.
  static bool update(Canvas& canvas, const std::vector<Graphic*>& changed, int& inPlace);
};

}  // namespace korva
