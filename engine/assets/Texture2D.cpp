/*
 * Stores a texture's pixels in main memory as Color32, whatever its format; the format decides
 * only the raw byte layout and whether alpha is kept. Methods that write an RGB24 texture leave
 * every alpha at 255, through keepOpaque or by setting it themselves. Writing pixels does not
 * announce the change: the version moves in Apply, which callers run after their edits and
 * LoadImage runs itself. isOpaque caches its answer against that version.
 */
#include "engine/assets/Texture2D.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/core/Log.h"

namespace korva {

namespace {
// The alpha byte of a Color32 read as a 32-bit word (its fourth byte, in the machine's order).
const uint32_t kAlphaBits = std::bit_cast<uint32_t>(Color32{0, 0, 0, 255});

int clampSize(int v) {
  return std::clamp(v, 1, kMaxTextureSize);
}

// Maps a coordinate into 0..size-1 so the result can index a row or column; size must be at least
// 1, as two of the modes divide by it.
int wrapCoord(int v, int size, TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Clamp:
      return std::clamp(v, 0, size - 1);
    case TextureWrapMode::Repeat: {
      int m = v % size;
      // The remainder takes the sign of v in C++: with size 4, -1 gives -1, moved up to 3.
      return m < 0 ? m + size : m;
    }
    case TextureWrapMode::Mirror: {
      // One period is the picture followed by its mirror image, with the edge pixel repeated. With
      // size 4, 4 maps to 3, 5 to 2 and 7 to 0; -1 becomes 7 and so also 0.
      int period = size * 2;
      int m = v % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::MirrorOnce: {
      // Reflects once about the left edge, then holds the last pixel: with size 4, -1 gives 0, -2
      // gives 1 and -6 gives 5, cut to 3.
      int m = v < 0 ? -v - 1 : v;
      return std::min(m, size - 1);
    }
  }
  return 0;
}
}  // namespace

// The pixel count reads the clamped m_width and m_height, which works because the class declares
// them before m_pixels.
Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : m_width(clampSize(width)),
      m_height(clampSize(height)),
      m_format(format),
      m_mipChain(mipChain),
      // All zero bytes (a memset), then opaque where there is no alpha: faster than filling with a colour.
      m_pixels(size_t(m_width) * size_t(m_height), Color32{0, 0, 0, 0}) {
  keepOpaque();
}

int Texture2D::mipmapCount() const {
  if (!m_mipChain) return 1;
  int levels = 1;
  // Halves the longer side, rounding down, until it reaches 1: 5x3 goes 5, 2, 1 and has three
  // levels.
  for (int size = std::max(m_width, m_height); size > 1; size /= 2) ++levels;
  return levels;
}

void Texture2D::keepOpaque() {
  if (m_format != TextureFormat::RGB24) return;
  // Eight pixels at a time as words: a loop of fixed length that the compiler turns into vector code
  // (four times as fast as setting each alpha byte on a full-screen capture).
  Color32* p = m_pixels.data();
  const size_t n = m_pixels.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint32_t words[8];
    // Copying through memcpy reads the pixels as words without breaking the aliasing rules; the OR
    // then changes alpha alone.
    std::memcpy(words, p + i, sizeof words);
    for (uint32_t& w : words) w |= kAlphaBits;
    std::memcpy(p + i, words, sizeof words);
  }
  // The up to seven pixels left over: of 20, the loop above does 16 and this one 4.
  for (; i < n; ++i) p[i].a = 255;
}

Texture2D::Texture2D(ImageData image) {
  // The count must match the size, since GetPixel and SetPixel index by it unchecked; otherwise
  // the texture stays 1x1 with one transparent pixel.
  if (image.width > 0 && image.height > 0 &&
      image.pixels.size() == size_t(image.width) * size_t(image.height)) {
    m_width = image.width;
    m_height = image.height;
    m_pixels = std::move(image.pixels);
  } else {
    m_pixels.assign(1, Color32{0, 0, 0, 0});
  }
}

Color Texture2D::GetPixel(int x, int y) const {
  x = wrapCoord(x, m_width, wrapMode);
  y = wrapCoord(y, m_height, wrapMode);
  return m_pixels[size_t(y) * size_t(m_width) + size_t(x)].toColor();
}

void Texture2D::SetPixel(int x, int y, Color color) {
  // Unlike GetPixel, writing ignores the wrap mode.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  Color32 c = Color32::from(color);
  if (m_format == TextureFormat::RGB24) c.a = 255;
  m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = c;
}

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
  if (pixels.size() != m_pixels.size()) {
    Log::error("Failed to set pixels of texture '" + name() + "': got " + std::to_string(pixels.size()) +
               " pixels for a " + std::to_string(m_width) + "x" + std::to_string(m_height) + " texture");
    return false;
  }
  std::copy(pixels.begin(), pixels.end(), m_pixels.begin());
  keepOpaque();
  return true;
}

bool Texture2D::SetPixels32(std::vector<Color32>&& pixels) {
  // A wrong count goes to the span overload just for its error message and false result.
  if (pixels.size() != m_pixels.size()) return SetPixels32(std::span<const Color32>(pixels));
  m_pixels = std::move(pixels);
  keepOpaque();
  return true;
}

std::vector<uint8_t> Texture2D::GetRawTextureData() const {
  std::vector<uint8_t> out;
  out.reserve(m_pixels.size() * (m_format == TextureFormat::RGB24 ? 3 : 4));
  for (Color32 c : m_pixels) {
    switch (m_format) {
      case TextureFormat::RGB24:
        out.insert(out.end(), {c.r, c.g, c.b});
        break;
      case TextureFormat::RGBA32:
        out.insert(out.end(), {c.r, c.g, c.b, c.a});
        break;
      case TextureFormat::ARGB32:
        out.insert(out.end(), {c.a, c.r, c.g, c.b});
        break;
    }
  }
  return out;
}

bool Texture2D::LoadRawTextureData(std::span<const uint8_t> bytes) {
  size_t stride = m_format == TextureFormat::RGB24 ? 3 : 4;
  // An exact count keeps every read below in bounds: a 2x2 RGB24 texture takes 12 bytes.
  if (bytes.size() != m_pixels.size() * stride) {
    Log::error("Failed to load raw data into texture '" + name() + "': got " + std::to_string(bytes.size()) +
               " bytes for a " + std::to_string(m_width) + "x" + std::to_string(m_height) + " texture of " +
               std::to_string(stride) + " bytes a pixel");
    return false;
  }
  for (size_t i = 0; i < m_pixels.size(); ++i) {
    const uint8_t* p = bytes.data() + i * stride;
    switch (m_format) {
      case TextureFormat::RGB24:
        m_pixels[i] = {p[0], p[1], p[2], 255};
        break;
      case TextureFormat::RGBA32:
        m_pixels[i] = {p[0], p[1], p[2], p[3]};
        break;
      case TextureFormat::ARGB32:
        m_pixels[i] = {p[1], p[2], p[3], p[0]};
        break;
    }
  }
  return true;
}

bool Texture2D::Resize(int width, int height) {
  // Out-of-range sizes are refused, not clamped as in the constructor, and before anything
  // changes.
  if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize) return false;
  m_width = width;
  m_height = height;
  m_pixels.assign(size_t(width) * size_t(height), Color32{0, 0, 0, 0});
  keepOpaque();
  return true;
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
  ImageData image;
  std::string error;
  // Decodes into a local image, so a failure leaves the texture as it was.
  if (!decodeImage(bytes, image, error)) {
    Log::error("Failed to load image into texture '" + name() + "': " + error);
    return false;
  }
  m_width = image.width;
  m_height = image.height;
  m_pixels = std::move(image.pixels);
  keepOpaque();
  Apply();
  return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  return encodePng(m_width, m_height, m_pixels, hasAlpha());
}

bool Texture2D::isOpaque() const {
  // The cached version starts at 0 and m_version at 1, so the first call always scans; later edits
  // count only after Apply.
  if (m_opaqueVersion != m_version) {
    m_opaqueVersion = m_version;
    m_opaque = !m_pixels.empty() &&
               std::all_of(m_pixels.begin(), m_pixels.end(), [](const Color32& c) { return c.a == 255; });
  }
  return m_opaque;
}

}  // namespace korva
