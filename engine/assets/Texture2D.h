#pragma once
// A picture in memory: 8-bit pixels, row 0 at the bottom, with sampling modes the renderer reads.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/assets/GpuResource.h"
#include "engine/assets/ImageCodec.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace korva {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror, MirrorOnce };
// How a texture's pixels are kept and handed out as raw bytes: RGB without alpha (every pixel is opaque),
// RGBA, or the same channels in ARGB byte order.
enum class TextureFormat { RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };

class Texture2D : public Object {
  KORVA_OBJECT(Texture2D, Object)
 public:
  // A texture of the size, every pixel transparent black (opaque black without alpha), with or without
  // a chain of mipmaps; sizes are clamped to 1..kMaxTextureSize.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);
  // A texture holding decoded pixels.
  explicit Texture2D(ImageData image);

  // Size in pixels.
  int width() const { return m_width; }
  int height() const { return m_height; }
  // The pixel format, and whether the texture has alpha.
  TextureFormat format() const { return m_format; }
  bool hasAlpha() const { return m_format != TextureFormat::RGB24; }
  // Whether the renderer may make mipmaps of it (for trilinear filtering), and how many levels it has.
  bool mipChain() const { return m_mipChain; }
  int mipmapCount() const;
  // The colour at a pixel; coordinates outside the texture follow the wrap mode.
  Color GetPixel(int x, int y) const;
  // Sets one pixel (ignored outside the texture); call Apply to publish the change.
  void SetPixel(int x, int y, Color color);
  // A copy of every pixel, bottom row first.
  std::vector<Color32> GetPixels32() const { return m_pixels; }
  // Replaces every pixel; the count must be width * height (else an error is logged and nothing changes).
  bool SetPixels32(std::span<const Color32> pixels);
  bool SetPixels32(std::vector<Color32>&& pixels);
  // Lets `fill` write the pixels in place (bottom row first), then keeps a texture without alpha opaque.
  template <class Fill>
  void writePixels(Fill&& fill) {
    fill(std::span<Color32>(m_pixels));
    keepOpaque();
  }
  // The pixels as bytes in the texture's format (3 or 4 a pixel), bottom row first.
  std::vector<uint8_t> GetRawTextureData() const;
  // Replaces the pixels with bytes in the texture's format; false (logged) when the count does not fit.
  bool LoadRawTextureData(std::span<const uint8_t> bytes);
  // Publishes pixel changes to whoever draws the texture.
  void Apply() { ++m_version; }
  // Changes the size; the pixels become transparent black. False for a size out of range.
  bool Resize(int width, int height);
  // Replaces size and pixels with a PNG or JPEG file (a texture without alpha stays opaque); false
  // (texture unchanged) when it can't be read.
  bool LoadImage(std::span<const uint8_t> bytes);
  // The pixels as a PNG file (RGB for a texture without alpha).
  std::vector<uint8_t> EncodeToPNG() const;
  // Copies a rectangle of the frame being drawn (the active render target) into the texture with its
  // lower-left corner at (destX, destY); call Apply to publish. False when nothing is drawing.
  bool ReadPixels(Rect source, int destX, int destY);

  // Direct read access for the renderer.
  const std::vector<Color32>& pixels() const { return m_pixels; }
  // Counts Apply calls (and loads), so a renderer can tell when to refresh its copy.
  uint64_t version() const { return m_version; }
  // True when every pixel is fully opaque (looked at once per version): what draws it alone needs no
  // blending.
  bool isOpaque() const;

  template <class D>
  static void describe(D& d) {
    d.enumeration("FilterMode")
        .value("Point", FilterMode::Point)
        .value("Bilinear", FilterMode::Bilinear)
        .value("Trilinear", FilterMode::Trilinear);
    d.enumeration("TextureWrapMode")
        .value("Repeat", TextureWrapMode::Repeat)
        .value("Clamp", TextureWrapMode::Clamp)
        .value("Mirror", TextureWrapMode::Mirror)
        .value("MirrorOnce", TextureWrapMode::MirrorOnce);
    d.enumeration("TextureFormat")
        .value("RGB24", TextureFormat::RGB24)
        .value("RGBA32", TextureFormat::RGBA32)
        .value("ARGB32", TextureFormat::ARGB32);
    d.property("width", getter<&Texture2D::width>);
    d.property("height", getter<&Texture2D::height>);
    d.property("format", getter<&Texture2D::format>);
    d.property("mipmapCount", getter<&Texture2D::mipmapCount>);
    d.property("filterMode", member<&Texture2D::filterMode>);
    d.property("wrapMode", member<&Texture2D::wrapMode>);
    d.property("anisoLevel", member<&Texture2D::anisoLevel>);
  }

  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  int anisoLevel = 1;
  // The renderer's copy, made on first draw and refreshed when version() changes.
  mutable std::unique_ptr<GpuResource> gpu;

 private:
  void keepOpaque();
  int m_width = 1;
  int m_height = 1;
  TextureFormat m_format = TextureFormat::RGBA32;
  bool m_mipChain = true;
  std::vector<Color32> m_pixels;
  uint64_t m_version = 1;
  mutable uint64_t m_opaqueVersion = 0;  // the version isOpaque last looked at
  mutable bool m_opaque = false;
};

}  // namespace korva
