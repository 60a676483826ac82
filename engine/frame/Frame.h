#pragma once
// Inside the engine's top module: the phase table and the hooks that join it.
#include "engine/frame/Player.h"

namespace korva::frame {

// Runs one frame's phases, in order, at the time the player has set.
void run();
// Runs the hooks of a phase, each guarded (an exception is logged and the frame goes on).
void runHooks(FramePhase phase);
// Drops every hook (engine reset).
void clearHooks();

}  // namespace korva::frame
