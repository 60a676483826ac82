#pragma once
// Recorded input (InputScript.h) played into the frames of a run.
#include <memory>
#include <vector>

#include "engine/core/InputScript.h"
#include "engine/frame/Player.h"

namespace korva {

// Plays the script at the input phase of every frame from now on; returns the frame hook's id.
int playInputScript(std::shared_ptr<InputScript> script);

// Runs frames of the recorded lengths, as fast as possible, until quit is requested or a limit is reached
// (frames, seconds < 0: none); past the recorded frames it goes on with the last length when a limit
// is given, and stops otherwise. Returns the quit code (0 when a limit or the recording's end stopped it).
int playRecordedFrames(Player& player, const std::vector<double>& frameTimes, long frames, double seconds);

}  // namespace korva
