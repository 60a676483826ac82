#pragma once
// Picture files to RGBA8 pixels and back; pure functions, safe on any thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace korva {

// The largest width or height of a picture or texture.
constexpr int kMaxTextureSize = 8192;

// Decoded pixels: rows bottom-up (row 0 is the bottom of the picture), as textures hold them.
struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<Color32> pixels;
};

// Decodes a PNG or JPEG file; on failure returns false and sets `error`.
bool decodeImage(std::span<const uint8_t> bytes, ImageData& out, std::string& error);
// Encodes bottom-up RGBA8 rows as a PNG file (RGB only, without `alpha`); empty on failure.
std::vector<uint8_t> encodePng(int width, int height, std::span<const Color32> pixels, bool alpha = true);

}  // namespace korva
