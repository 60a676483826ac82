#include "host/scriptlib/ImageDecode.h"

#include <climits>
#include <cstring>

// The decoder is compiled into this file only, with internal linkage, so it cannot clash with another copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

namespace korva::host {

bool decodeImageInto(const std::vector<std::uint8_t>& bytes, TextureData& texture) {
  if (bytes.empty() || bytes.size() > INT_MAX) return false;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) return false;
  texture.width = w;
  texture.height = h;
  texture.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace korva::host
