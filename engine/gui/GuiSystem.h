#pragma once
// The frame's GUI pass: feeds the engine's input (touches, mouse, keys, typed text) to Dear ImGui, calls
// OnGUI of every enabled GuiBehaviour for the layout and then the repaint event, and turns ImGui's draw
// lists into one engine draw list that the renderer draws over everything (its overlay layer), so the
// GUI shows headless, in screenshots and in the window alike.
#include <cstddef>

namespace korva {

class GuiBehaviour;
struct DrawList;

class GuiSystem {
 public:
  // Behaviours that draw GUI (their constructor and destructor call these).
  static void add(GuiBehaviour* behaviour);
  static void remove(GuiBehaviour* behaviour);
  // Runs the GUI pass of this frame (the frame's GUI phase calls it).
  static void pass();
  // The overlay the last pass made: screen pixels from the top-left corner, one command per clip; its
  // version changes only when what it draws did.
  static const DrawList& drawList();

  struct Stats {
    size_t vertices = 0;
    size_t commands = 0;
    bool changed = false;  // the last pass's list differs from the one before
  };
  static Stats stats();
  // Frees the ImGui context and the GUI's fonts (they are made again by the next pass that draws).
  static void shutdown();
};

}  // namespace korva
