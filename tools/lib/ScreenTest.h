#pragma once
// A game team's screen tests (`korva test`): a case file says how to play the game (input, frames, frame
// time, screen size, settings), when to take screenshots and which log lines must or must not appear; its
// reference pictures lie beside it, in a folder named after it. This is the case file and the picture
// comparison; tools/korva/Test.cpp runs the cases.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/ImageCodec.h"

namespace korva::tools {

struct ScreenCase {
  std::string name;                     // the case file's name without ".json"
  std::filesystem::path file;           // the case file
  std::filesystem::path references;     // the folder of its reference pictures: beside it, named after it
  std::string description;
  std::filesystem::path inputFile;      // "input" as a file (an input script or a recording), or empty
  std::string inputText;                // "input" given in the case, as input script text, or empty
  double dt = 1.0 / 60;                 // the fixed frame time of the run
  int width = 540, height = 960;        // the screen
  long frames = 0;                      // frames to run: at least to the last screenshot
  struct Shot {
    long frame;
    std::string name;                   // the reference is <references>/<name>.png
  };
  std::vector<Shot> shots;
  int channelTolerance = 4;             // a colour channel (0..255) may differ this much without counting
  long pixelTolerance = 0;              // this many pixels may differ beyond that
  std::vector<std::string> expect;      // each must be part of some log line
  std::vector<std::string> forbid = {"[error]", "[exception]"};  // none may be part of any log line
  std::vector<std::pair<std::string, std::string>> settings;      // --set key=value
  int exitCode = 0;                     // what the run must end with
  double timeout = 120;                 // seconds of real time before the run is stopped

  std::filesystem::path reference(const Shot& shot) const { return references / (shot.name + ".png"); }
};

// A case file that cannot be used; the message names the file and the key.
class ScreenCaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and checks a case file (every key of the wrong type or name is an error naming it); throws
// ScreenCaseError.
ScreenCase readScreenCase(const std::filesystem::path& file);

// How a screenshot differs from its reference.
struct PictureDifference {
  bool sameSize = true;
  long pixels = 0;  // pixels with a channel that differs by more than the tolerance
  int most = 0;     // the largest difference of a channel, 0..255
};
PictureDifference comparePictures(const ImageData& actual, const ImageData& reference, int channelTolerance);
// The actual picture dimmed to grey, with every pixel that differs beyond the tolerance in red.
ImageData differencePicture(const ImageData& actual, const ImageData& reference, int channelTolerance);

// Reads a PNG or JPEG file; false (and why) when it cannot be read or decoded.
bool readPicture(const std::filesystem::path& file, ImageData& out, std::string& error);
// Writes a picture as PNG, atomically; false (and why) when it cannot.
bool writePicture(const std::filesystem::path& file, const ImageData& picture, std::string& error);

}  // namespace korva::tools
