/*
 * Folds a finished frame's counters into process-wide sums and peaks, then starts the next frame
 * from zero.
 */
#include "engine/render/RenderStats.h"

#include <algorithm>

namespace korva {

RenderStats& RenderStats::get() {
  static RenderStats stats;
  return stats;
}

void RenderStats::endFrame() {
  total.drawCalls += frame.drawCalls;
  total.batches += frame.batches;
  total.rebuiltGraphics += frame.rebuiltGraphics;
  total.uploadedBytes += frame.uploadedBytes;
  total.redrawnPixels += frame.redrawnPixels;
  // Peaks are kept per counter, so they can come from different frames: draw calls 5 then 3 with
  // batches 2 then 9 leave 5 and 9.
  most.drawCalls = std::max(most.drawCalls, frame.drawCalls);
  most.batches = std::max(most.batches, frame.batches);
  most.rebuiltGraphics = std::max(most.rebuiltGraphics, frame.rebuiltGraphics);
  most.uploadedBytes = std::max(most.uploadedBytes, frame.uploadedBytes);
  most.redrawnPixels = std::max(most.redrawnPixels, frame.redrawnPixels);
  ++frames;
  // Zeroed last, because the sums and peaks above read it.
  frame = FrameStats{};
}

}  // namespace korva
