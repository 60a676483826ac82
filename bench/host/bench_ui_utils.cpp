// UIUtils' pixel work against plain C++ loops over raw pixel arrays doing the same arithmetic: a bilinear
// resample of a 512x512 picture (factor 1.5, to 768x768) and its rotation by 30 degrees, each making a new
// array as the utility makes a new texture. And a capture of a 1280x720 frame into a new 24-bit texture
// against a bare glReadPixels of the same frame into a buffer made beforehand (headless llvmpipe).
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderSystem.h"
#include "host/ui/graphics/UIUtils.h"

namespace {

using namespace korva;

constexpr int kSide = 512;
constexpr float kFactor = 1.5f;
constexpr float kDegrees = 30;

// Destroys a texture and frees it, as the end of the frame would.
void freeNow(Texture2D* texture) {
  Object::DestroyImmediate(texture);
  ObjectStore::flush();
}

const std::vector<Color32>& sourcePixels() {
  static const std::vector<Color32> px = [] {
    std::mt19937 random(7);
    std::vector<Color32> p(size_t(kSide) * kSide);
    for (Color32& c : p) {
      uint32_t v = random();
      c = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }
    return p;
  }();
  return px;
}

Texture2D* sourceTexture() {
  static Texture2D* t = [] {
    Log::setEcho(false);
    auto* tex = ObjectStore::create<Texture2D>(kSide, kSide);
    tex->SetPixels32(sourcePixels());
    return tex;
  }();
  return t;
}

// The 8-bit channel as a float, c / 255, looked up as a plain loop would too.
const std::array<float, 256>& channelFloats() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = float(i) / 255.f;
    return t;
  }();
  return table;
}

void BM_ScaleTextureBilinear512_Baseline(benchmark::State& state) {
  const std::vector<Color32>& src = sourcePixels();
  const std::array<float, 256>& f = channelFloats();
  const int W = kSide, H = kSide;
  const int w = int(std::ceil(float(W) * kFactor)), h = int(std::ceil(float(H) * kFactor));
  const float step = 1.0f / kFactor;
  for (auto _ : state) {
    std::vector<Color32> dst(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
      float sy = step * float(y);
      int y0 = std::min(H - 1, int(std::floor(sy))), y1 = std::min(H - 1, y0 + 1);
      float fy = sy - float(y0);
      for (int x = 0; x < w; ++x) {
        float sx = step * float(x);
        int x0 = std::min(W - 1, int(std::floor(sx))), x1 = std::min(W - 1, x0 + 1);
        float fx = sx - float(x0);
        const uint8_t* a = &src[size_t(y0) * W + size_t(x0)].r;
        const uint8_t* b = &src[size_t(y0) * W + size_t(x1)].r;
        const uint8_t* c = &src[size_t(y1) * W + size_t(x0)].r;
        const uint8_t* d = &src[size_t(y1) * W + size_t(x1)].r;
        uint8_t* out = &dst[size_t(y) * size_t(w) + size_t(x)].r;
        for (int k = 0; k < 4; ++k) {
          float v = f[a[k]] * (1 - fx) * (1 - fy) + f[b[k]] * fx * (1 - fy) + f[c[k]] * (1 - fx) * fy +
                    f[d[k]] * fx * fy;
          out[k] = uint8_t(std::clamp(v, 0.f, 1.f) * 255.f);
        }
      }
    }
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_ScaleTextureBilinear512_Baseline)->Unit(benchmark::kMillisecond);

void BM_ScaleTextureBilinear512(benchmark::State& state) {
  Texture2D* source = sourceTexture();
  for (auto _ : state) {
    Texture2D* scaled = host::UIUtils::ScaleTextureBilinear(source, kFactor);
    benchmark::DoNotOptimize(scaled->pixels().data());
    freeNow(scaled);
  }
}
BENCHMARK(BM_ScaleTextureBilinear512)->Unit(benchmark::kMillisecond);

void BM_RotateTexture512_Baseline(benchmark::State& state) {
  const std::vector<Color32>& src = sourcePixels();
  const int W = kSide, H = kSide, hw = W / 2, hh = H / 2;
  const float theta = kDegrees / 57.29578f, s = std::sin(theta), c = std::cos(theta);
  for (auto _ : state) {
    std::vector<Color32> dst(size_t(W) * size_t(H));
    for (int i = 0; i < H; ++i)
      for (int j = 0; j < W; ++j) {
        float dy = float(i - hh), dx = float(j - hw);
        int sy = int(c * dy - s * dx + float(hh)), sx = int(s * dy + c * dx + float(hw));
        dst[size_t(i) * W + size_t(j)] =
            sx >= 0 && sx < W && sy >= 0 && sy < H ? src[size_t(sy) * W + size_t(sx)] : Color32{0, 0, 0, 0};
      }
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_RotateTexture512_Baseline)->Unit(benchmark::kMillisecond);

void BM_RotateTexture512(benchmark::State& state) {
  Texture2D* source = sourceTexture();
  for (auto _ : state) {
    Texture2D* turned = host::UIUtils::RotateTexture(source, kDegrees);
    benchmark::DoNotOptimize(turned->pixels().data());
    freeNow(turned);
  }
}
BENCHMARK(BM_RotateTexture512)->Unit(benchmark::kMillisecond);

// A drawn 1280x720 frame (a camera's clear), or nullptr without a renderer.
RenderSystem* drawnFrame() {
  static RenderSystem* r = [] {
    setenv("LP_NUM_THREADS", "0", 0);  // llvmpipe on this thread: figures independent of other cores
    Log::setEcho(false);
    Screen::SetResolution(1280, 720);
    std::string error;
    RenderSystem* sys = RenderSystem::startHeadless(error);
    if (!sys) {
      std::fprintf(stderr, "bench_ui_utils: %s\n", error.c_str());
      return sys;
    }
    GameObject::Create("Camera")->AddComponent<Camera>()->setBackgroundColor({0.2f, 0.4f, 0.6f, 1});
    sys->renderFrame();
    glFinish();
    return sys;
  }();
  return r;
}

void BM_Capture1280x720_Baseline(benchmark::State& state) {
  RenderSystem* r = drawnFrame();
  if (!r) return state.SkipWithError("no renderer");
  r->gl().bindTarget(r->surface().framebuffer(), 1280, 720);
  std::vector<Color32> pixels(size_t(1280) * 720);
  for (auto _ : state) {
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_Capture1280x720_Baseline)->Unit(benchmark::kMillisecond);

void BM_Capture1280x720(benchmark::State& state) {
  if (!drawnFrame()) return state.SkipWithError("no renderer");
  for (auto _ : state) {
    Texture2D* shot = host::UIUtils::PrintScreen({0, 0, 1280, 720}, {0, 0});
    benchmark::DoNotOptimize(shot->pixels().data());
    freeNow(shot);
  }
}
BENCHMARK(BM_Capture1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
