/*
 * Turns PNG and JPEG bytes into bottom-up RGBA8 pixels and bottom-up pixels into PNG bytes, with
 * stb doing the format work. Decoding runs from cheap checks to costly ones: byte count, PNG chunk
 * lengths, the size stated in the header, and only then the pixels. Both directions reverse the
 * row order, since files start at the top row and textures at the bottom one.
 */
#include "engine/assets/ImageCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <climits>
#include <cstring>

namespace korva {

namespace {
// The PNG reader grows its buffer to a chunk's stated length before reading the chunk, so every
// chunk must fit in the file before it sees them.
bool pngChunksFit(std::span<const uint8_t> b) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || std::memcmp(b.data(), kSignature, 8) != 0) return true;  // not a PNG
  size_t pos = 8;
  // Each chunk has 12 bytes besides its data: length, type and checksum. The loop condition keeps
  // the subtraction below from wrapping; in a 33-byte file, a first chunk at 8 may state at most
  // 33 - 8 - 12 = 13 bytes.
  while (pos + 12 <= b.size()) {
    uint64_t len =
        (uint64_t(b[pos]) << 24) | (uint64_t(b[pos + 1]) << 16) | (uint64_t(b[pos + 2]) << 8) | b[pos + 3];
    if (len > b.size() - pos - 12) return false;
    if (std::memcmp(b.data() + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + size_t(len);
  }
  // A file that ends without IEND passes here, as no stated length ran past its end; the decoder
  // judges the rest.
  return true;
}
}  // namespace

bool decodeImage(std::span<const uint8_t> bytes, ImageData& out, std::string& error) {
  if (bytes.empty()) {
    error = "the picture is empty";
    return false;
  }
  // stb takes the length as an int, so this check has to come before the cast below.
  if (bytes.size() > size_t(INT_MAX)) {
    error = "the picture is too large";
    return false;
  }
  if (!pngChunksFit(bytes)) {
    error = "the picture is damaged (a PNG chunk runs past the end of the file)";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = int(bytes.size());
  // Reads only the header, so an oversized picture is refused before memory for its pixels is
  // allocated.
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
    const char* why = stbi_failure_reason();
    error = std::string("not a PNG or JPEG picture (") + (why ? why : "unknown format") + ")";
    return false;
  }
  if (w <= 0 || h <= 0 || w > kMaxTextureSize || h > kMaxTextureSize) {
    error = "the picture is " + std::to_string(w) + "x" + std::to_string(h) + ", more than " +
            std::to_string(kMaxTextureSize) + " on a side";
    return false;
  }
  // The final 4 asks for RGBA whatever the file holds, which is what lets whole rows be copied
  // into Color32 below.
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    error = std::string("the picture is damaged (") + (why ? why : "unknown reason") + ")";
    return false;
  }
  // `out` is first written here, so a failed decode leaves it as the caller passed it.
  out.width = w;
  out.height = h;
  out.pixels.resize(size_t(w) * size_t(h));
  size_t row = size_t(w) * 4;
  // Files store the top row first; textures keep the bottom row first.
  for (int y = 0; y < h; ++y)
    std::memcpy(&out.pixels[size_t(h - 1 - y) * size_t(w)], pixels + size_t(y) * row, row);
  stbi_image_free(pixels);
  return true;
}

namespace {
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

std::vector<uint8_t> encodePng(int width, int height, std::span<const Color32> pixels, bool alpha) {
  std::vector<uint8_t> out;
  // The exact size match keeps the row reads below inside `pixels`.
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return out;
  // Files store the top row first.
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> topDown(pixels.size() * size_t(channels));
  for (int y = 0; y < height; ++y) {
    const Color32* row = &pixels[size_t(height - 1 - y) * size_t(width)];
    uint8_t* to = &topDown[size_t(y) * size_t(width) * size_t(channels)];
    if (alpha) {
      std::memcpy(to, row, size_t(width) * sizeof(Color32));
      continue;
    }
    for (int x = 0; x < width; ++x, to += 3) {
      to[0] = row[x].r;
      to[1] = row[x].g;
      to[2] = row[x].b;
    }
  }
  // The last argument is the row stride in bytes; rows are packed, so 100 RGB pixels take 300. On
  // failure any bytes already appended are dropped.
  if (!stbi_write_png_to_func(appendBytes, &out, width, height, channels, topDown.data(), width * channels))
    out.clear();
  return out;
}

}  // namespace korva
