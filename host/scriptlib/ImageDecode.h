#pragma once
// Pictures for scripts: a texture's size and RGBA8 pixels, and the decoder that fills it from PNG or JPEG.
// The engine's Texture2D takes this place once the asset layer provides it; LoadTexture is the only user.
#include <cstdint>
#include <vector>

namespace korva::host {

struct TextureData {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows from the top
};

// Decodes PNG or JPEG bytes into texture, replacing its size; leaves it unchanged and returns false when
// the bytes are not a picture it can read.
bool decodeImageInto(const std::vector<std::uint8_t>& bytes, TextureData& texture);

}  // namespace korva::host
