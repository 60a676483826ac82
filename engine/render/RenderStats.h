#pragma once
// What drawing cost, per frame and over the run: GL draw calls, batches (draw commands and sprite runs
// submitted), graphics rebuilt by the UI toolkit, bytes uploaded to the GPU.
#include <cstdint>

namespace korva {

struct FrameStats {
  int64_t drawCalls = 0;
  int64_t batches = 0;
  int64_t rebuiltGraphics = 0;
  int64_t uploadedBytes = 0;
  int64_t redrawnPixels = 0;  // screen pixels drawn again: 0 for a still frame, a rectangle for a partial one
};

struct RenderStats {
  FrameStats frame;  // the frame being drawn (or the last one, between frames)
  FrameStats total;  // summed over every finished frame
  FrameStats most;   // the largest value of each over the finished frames
  int64_t frames = 0;

  // The process's counters.
  static RenderStats& get();
  // The UI toolkit reports graphics whose geometry it rebuilt this frame.
  static void addRebuiltGraphics(int64_t count) { get().frame.rebuiltGraphics += count; }
  // Closes the frame: adds it to the totals and starts a new one.
  void endFrame();
  // Forgets everything (tests, a new run).
  void reset() { *this = RenderStats{}; }
};

}  // namespace korva
