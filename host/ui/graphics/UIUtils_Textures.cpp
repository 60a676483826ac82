// UIUtils: bilinear resampling and rotation, pixel by pixel over the textures' pixel arrays.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/ObjectStore.h"
#include "host/Messages.h"
#include "host/ui/graphics/Required.h"
#include "host/ui/graphics/UIUtils.h"

namespace korva::host {

namespace {
// An 8-bit channel as the float GetPixel would give: c / 255.
const std::array<float, 256>& channelFloats() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = float(i) / 255.f;
    return t;
  }();
  return table;
}

std::string number(float v) {
  std::string s = std::to_string(v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

[[noreturn]] void refuse(const Texture2D& texture, const std::string& why) {
  throw std::runtime_error(msg::format(msg::kResampleTexture, {texture.name(), why}));
}

// The size of a side: ceil(v), or an error when that is no texture size.
int sideOf(const Texture2D& source, float v, const char* what) {
  float side = std::ceil(v);
  if (!(side >= 1) || side > float(kMaxTextureSize))
    refuse(source, std::string("the new ") + what + " would be " + number(side) + "; it must be 1 to " +
                       std::to_string(kMaxTextureSize));
  return int(side);
}

// The bilinear resampling: destination pixel (x, y) mixes the four source pixels around (stepX x, stepY y),
// each channel weighted and summed in the order c00 (1-fx)(1-fy), c10 fx (1-fy), c01 (1-fx) fy, c11 fx fy,
// clamped to 0..1 and stored as 8 bits by truncation; written straight into the new texture.
Texture2D* resample(const Texture2D& source, int width, int height, float stepX, float stepY) {
  const int W = source.width(), H = source.height();
  const Color32* src = source.pixels().data();
  const std::array<float, 256>& f = channelFloats();
  auto* texture = ObjectStore::create<Texture2D>(width, height);
  texture->writePixels([&](std::span<Color32> pixels) {
    Color32* to = pixels.data();
    for (int y = 0; y < height; ++y) {
      float sy = stepY * float(y);
      int y0 = std::min(H - 1, int(std::floor(sy)));
      int y1 = std::min(H - 1, y0 + 1);
      float fy = sy - float(y0);
      const Color32* row0 = src + size_t(y0) * size_t(W);
      const Color32* row1 = src + size_t(y1) * size_t(W);
      for (int x = 0; x < width; ++x) {
        float sx = stepX * float(x);
        int x0 = std::min(W - 1, int(std::floor(sx)));
        int x1 = std::min(W - 1, x0 + 1);
        float fx = sx - float(x0);
        const uint8_t* a = &row0[x0].r;
        const uint8_t* b = &row0[x1].r;
        const uint8_t* c = &row1[x0].r;
        const uint8_t* d = &row1[x1].r;
        uint8_t* out = &to->r;
        for (int k = 0; k < 4; ++k) {
          float v = f[a[k]] * (1 - fx) * (1 - fy) + f[b[k]] * fx * (1 - fy) + f[c[k]] * (1 - fx) * fy +
                    f[d[k]] * fx * fy;
          out[k] = static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f);
        }
        ++to;
      }
    }
  });
  texture->Apply();
  return texture;
}
}  // namespace

Texture2D* UIUtils::ScaleTextureBilinear(Texture2D* originalTexture, float scaleFactor) {
  const Texture2D& source = required(originalTexture, "scale texture", "the texture");
  if (!(scaleFactor > 0) || !std::isfinite(scaleFactor))
    refuse(source, "the scale factor is " + number(scaleFactor) + "; it must be above 0");
  int width = sideOf(source, float(source.width()) * scaleFactor, "width");
  int height = sideOf(source, float(source.height()) * scaleFactor, "height");
  float step = 1.0f / scaleFactor;
  return resample(source, width, height, step, step);
}

Texture2D* UIUtils::SizeTextureBilinear(Texture2D* originalTexture, Vector2 size) {
  const Texture2D& source = required(originalTexture, "size texture", "the texture");
  if (!(size.x > 0) || !(size.y > 0) || !std::isfinite(size.x) || !std::isfinite(size.y))
    refuse(source, "the size is " + number(size.x) + "x" + number(size.y) + "; both must be above 0");
  int width = sideOf(source, size.x, "width");
  int height = sideOf(source, size.y, "height");
  return resample(source, width, height, float(source.width()) / size.x, float(source.height()) / size.y);
}

Texture2D* UIUtils::RotateTexture(Texture2D* texture, float eulerAngles) {
  const Texture2D& source = required(texture, "rotate texture", "the texture");
  if (!std::isfinite(eulerAngles)) refuse(source, "the angle is " + number(eulerAngles));
  float theta = eulerAngles / 57.29578f;
  float s = std::sin(theta), c = std::cos(theta);
  const int W = source.width(), H = source.height();
  const int hw = W / 2, hh = H / 2;
  const Color32* src = source.pixels().data();
  auto* rotated = ObjectStore::create<Texture2D>(W, H);
  rotated->writePixels([&](std::span<Color32> pixels) {
    Color32* to = pixels.data();
    for (int i = 0; i < H; ++i) {
      float dy = float(i - hh);
      for (int j = 0; j < W; ++j) {
        float dx = float(j - hw);
        // Truncated towards zero, as the index arithmetic is defined.
        int srcY = int(c * dy - s * dx + float(hh));
        int srcX = int(s * dy + c * dx + float(hw));
        bool inside = srcX >= 0 && srcX < W && srcY >= 0 && srcY < H;
        *to++ = inside ? src[size_t(srcY) * size_t(W) + size_t(srcX)] : Color32{0, 0, 0, 0};
      }
    }
  });
  rotated->Apply();
  return rotated;
}

}  // namespace korva::host
