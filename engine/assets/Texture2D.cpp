#include "engine/assets/Texture2D.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace korva {

namespace {
int clampSize(int v) {
  return std::clamp(v, 1, kMaxTextureSize);
}

int wrapCoord(int v, int size, TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Clamp:
      return std::clamp(v, 0, size - 1);
    case TextureWrapMode::Repeat: {
      int m = v % size;
      return m < 0 ? m + size : m;
    }
    case TextureWrapMode::Mirror: {
      int period = size * 2;
      int m = v % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::MirrorOnce: {
      int m = v < 0 ? -v - 1 : v;
      return std::min(m, size - 1);
    }
  }
  return 0;
}
}  // namespace

Texture2D::Texture2D(int width, int height)
    : m_width(clampSize(width)),
      m_height(clampSize(height)),
      m_pixels(size_t(m_width) * size_t(m_height), Color32{0, 0, 0, 0}) {}

Texture2D::Texture2D(ImageData image) {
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
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = Color32::from(color);
}

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
  if (pixels.size() != m_pixels.size()) {
    Log::error("Failed to set pixels of texture '" + name() + "': got " + std::to_string(pixels.size()) +
               " pixels for a " + std::to_string(m_width) + "x" + std::to_string(m_height) + " texture");
    return false;
  }
  std::copy(pixels.begin(), pixels.end(), m_pixels.begin());
  return true;
}

bool Texture2D::Resize(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize) return false;
  m_width = width;
  m_height = height;
  m_pixels.assign(size_t(width) * size_t(height), Color32{0, 0, 0, 0});
  return true;
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
  ImageData image;
  std::string error;
  if (!decodeImage(bytes, image, error)) {
    Log::error("Failed to load image into texture '" + name() + "': " + error);
    return false;
  }
  m_width = image.width;
  m_height = image.height;
  m_pixels = std::move(image.pixels);
  Apply();
  return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  return encodePng(m_width, m_height, m_pixels);
}

bool Texture2D::isOpaque() const {
  if (m_opaqueVersion != m_version) {
    m_opaqueVersion = m_version;
    m_opaque = !m_pixels.empty() &&
               std::all_of(m_pixels.begin(), m_pixels.end(), [](const Color32& c) { return c.a == 255; });
  }
  return m_opaque;
}

}  // namespace korva
