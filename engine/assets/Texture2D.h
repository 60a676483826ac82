#pragma once
// A picture in memory: RGBA8 pixels, row 0 at the bottom, with sampling modes the renderer reads.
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

class Texture2D : public Object {
  KORVA_OBJECT(Texture2D, Object)
 public:
  // A texture of the size, every pixel transparent black; sizes are clamped to 1..kMaxTextureSize.
  Texture2D(int width, int height);
  // A texture holding decoded pixels.
  explicit Texture2D(ImageData image);

  // Size in pixels.
  int width() const { return m_width; }
  int height() const { return m_height; }
  // The colour at a pixel; coordinates outside the texture follow the wrap mode.
  Color GetPixel(int x, int y) const;
  // Sets one pixel (ignored outside the texture); call Apply to publish the change.
  void SetPixel(int x, int y, Color color);
  // A copy of every pixel, bottom row first.
  std::vector<Color32> GetPixels32() const { return m_pixels; }
  // Replaces every pixel; the count must be width * height (else an error is logged and nothing changes).
  bool SetPixels32(std::span<const Color32> pixels);
  // Publishes pixel changes to whoever draws the texture.
  void Apply() { ++m_version; }
  // Changes the size; the pixels become transparent black. False for a size out of range.
  bool Resize(int width, int height);
  // Replaces size and pixels with a PNG or JPEG file; false (texture unchanged) when it can't be read.
  bool LoadImage(std::span<const uint8_t> bytes);
  // The pixels as a PNG file.
  std::vector<uint8_t> EncodeToPNG() const;
  // Copies a rectangle of the frame being drawn (the active render target) into the texture with its
  // lower-left corner at (destX, destY); call Apply to publish. False when nothing is drawing.
  bool ReadPixels(Rect source, int destX, int destY);

  // Direct read access for the renderer.
  const std::vector<Color32>& pixels() const { return m_pixels; }
  // Counts Apply calls (and loads), so a renderer can tell when to refresh its copy.
  uint64_t version() const { return m_version; }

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
    d.property("width", getter<&Texture2D::width>);
    d.property("height", getter<&Texture2D::height>);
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
  int m_width = 1;
  int m_height = 1;
  std::vector<Color32> m_pixels;
  uint64_t m_version = 1;
};

}  // namespace korva
