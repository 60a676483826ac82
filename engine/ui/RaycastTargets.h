#pragma once
// The graphics a pointer raycast may hit, per canvas, as flat arrays of their rectangles in canvas space.
// They are gathered once and kept: a graphic that moves (with whatever subtree moved) or changes its rect
// has its own entry brought up to date in place; adding, removing, enabling or disabling a graphic or a
// canvas, or changing the hierarchy, gathers them again. A raycast walks a few arrays, not the hierarchy.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace korva {

class Camera;
class Canvas;
class Graphic;

// A graphic whose rect contains the point; the caller checks enabled, raycast target, groups and filters.
struct RaycastCandidate {
  Graphic* graphic;
  int depth;  // place in the canvas's hierarchy order (later is on top)
};

class RaycastTargets {
 public:
  // Forgets the gathered rectangles: the next raycast gathers them again.
  static void markDirty();
  // The graphic's rect or padding changed: the next raycast updates its entry.
  static void markChanged(const Graphic* graphic);
  // The canvases in the order raycasts visit them (enabled ones that own a draw list).
  static const std::vector<Canvas*>& canvases();
  // Appends the graphics of canvases()[index] whose rect (less raycast padding) contains the screen point
  // as seen through the camera (nullptr for an overlay canvas), in no particular order.
  static void candidates(size_t index, Vector2 screenPoint, const Camera* eventCamera,
                         std::vector<RaycastCandidate>& out);
  // How often the rectangles were gathered (tests check that an unchanged UI gathers nothing).
  static uint64_t gatherCount();
  // How many entries the last update in place brought up to date (0 after a gathering).
  static uint64_t updatedCount();
};

}  // namespace korva
