#pragma once
// The overlay layer: draw lists drawn over everything, after the overlay canvases, each through its own
// transform (the immediate-mode GUI draws here). A list's version changes exactly when what it draws
// did (DrawList::markChanged), which is how the layer tells the renderer that it changed.
#include <functional>
#include <vector>

#include "engine/render/DrawList.h"

namespace korva {

// Fills the layer's lists for this frame, in drawing order (called once per frame by the renderer).
using OverlaySource = std::function<void(std::vector<const DrawList*>& out)>;

}  // namespace korva
