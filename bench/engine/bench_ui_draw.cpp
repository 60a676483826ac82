// A frame that rebuilds 5,000 images of one atlas under one canvas and submits them (one draw), against a
// hand-written GL ES loop that fills the same vertex buffer and issues the same single draw, at the same
// size: both light the same pixels (the counter lit_pixels says how many). Headless on llvmpipe (on the
// calling thread); every iteration ends with glFinish, in both. The CPU part alone (the toolkit's UI pass
// against the hand-written loop's filling of the buffers) is measured apart, and so is a frame in which
// one image of the 5,000 changed.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/engine/HandWrittenUiDraw.h"
#include "bench/engine/Headless.h"
#include "engine/assets/Sprite.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderStats.h"
#include "engine/frame/Player.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"

namespace {

using namespace korva;

// Both benchmarks draw the same picture, a grid of 4 x 3 pixel quads that show 16 x 16 tiles of
// one atlas, into the headless surface that renderer() starts once for the process. Each draws one
// frame before its timed loop, and then every iteration fills the geometry again, submits it and
// waits for the GPU work to end. The hand-written path keeps its GL state in locals, while the
// toolkit path goes through the canvas's draw list.
constexpr int kImages = 5000;
constexpr int kSize = 256;

RenderSystem* renderer() {
  RenderSystem* r = bench::headlessRenderer(kSize, kSize, "bench_ui_draw");
  if (r) r->gl().bindTarget(r->surface().framebuffer(), kSize, kSize);
  return r;
}

// The pixels of the target that are not black after clearing it and drawing once.
double litPixels(RenderSystem& r, const std::function<void()>& draw) {
  r.gl().clear(Color::black());
  draw();
  int x = 0, y = 0, w = kSize, h = kSize;
  double lit = 0;
  for (Color32 c : r.gl().readPixels(x, y, w, h)) lit += (c.r | c.g | c.b) != 0;
  return lit;
}

// The quads the hand-written loop computes: image i of the toolkit's grid, 4x3 pixels, its sprite's uvs.
void fillQuads(std::vector<UIVertex>& vertices, std::vector<uint32_t>& indices) {
  vertices.clear();
  indices.clear();
  for (int i = 0; i < kImages; ++i) {
    float x = float(i % 64) * 4, y = float(i / 64) * 3;
    float u = float(i % 16) / 16, v = float(i / 16 % 16) / 16;
    auto base = uint32_t(vertices.size());
    Color32 c{255, 255, 255, 255};
    vertices.push_back({{x, y, 0}, c, {u, v}, {}});
    vertices.push_back({{x, y + 3, 0}, c, {u, v + 1.f / 16}, {}});
    vertices.push_back({{x + 4, y + 3, 0}, c, {u + 1.f / 16, v + 1.f / 16}, {}});
    vertices.push_back({{x + 4, y, 0}, c, {u + 1.f / 16, v}, {}});
    for (uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) indices.push_back(base + k);
  }
}

// 5,000 images of the atlas's 256 sprites under one canvas, laid out as the hand-written loop's quads.
struct Images {
  Canvas* canvas;
  std::vector<Image*> images;
  explicit Images(Texture2D* atlas) {
    GameObject* root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
    canvas = root->AddComponent<Canvas>();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 256; ++i)
      sprites.push_back(Sprite::Create(atlas, {float(i % 16) * 16, float(i / 16) * 16, 16, 16}));
    for (int i = 0; i < kImages; ++i) {
      GameObject* go = GameObject::Create("Image", GameObject::TransformKind::Rect);
      auto* rt = static_cast<RectTransform*>(go->transform());
      rt->SetParent(canvas->transform(), false);
      rt->setSizeDelta({4, 3});
      rt->setAnchoredPosition({float(i % 64) * 4 + 2 - kSize / 2.f, float(i / 64) * 3 + 1.5f - kSize / 2.f});
      auto* img = go->AddComponent<Image>();
      img->setSprite(sprites[size_t(i % 16 + (i / 16 % 16) * 16)]);
      images.push_back(img);
    }
    UISystem::Update();
  }
};

Texture2D* makeAtlas() {
  auto* t = ObjectStore::create<Texture2D>(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) t->SetPixel(x, y, {x / 255.f, y / 255.f, 0.5f, 1});
  t->Apply();
  return t;
}

// The loop a programmer would write: compute the 5,000 quads into the buffer, upload, one draw.
void BM_UiDraw_Baseline(benchmark::State& state) {
  RenderSystem* r = renderer();
  if (!r) return state.SkipWithError("no renderer");
  Texture2D* atlas = makeAtlas();
  r->gl().bindTarget(r->surface().framebuffer(), kSize, kSize);
  bench::HandWrittenUiDraw gl(kSize, kSize, atlas->pixels().data());
  const GLuint prog = gl.prog, vao = gl.vao, texture = gl.texture;
  const GLint mvp = gl.mvp, clip = gl.clip, tint = gl.tint, tex = gl.tex;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;
  vertices.reserve(kImages * 4);
  indices.reserve(kImages * 6);
  const auto vbytes = GLsizeiptr(kImages * 4 * sizeof(UIVertex)), ibytes = GLsizeiptr(kImages * 6 * 4);
  glBufferData(GL_ARRAY_BUFFER, vbytes, nullptr, GL_DYNAMIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, nullptr, GL_DYNAMIC_DRAW);
  Matrix4x4 ortho = Matrix4x4::Ortho(0, kSize, 0, kSize, -1, 1);
  auto frame = [&] {
    fillQuads(vertices, indices);
    glBindVertexArray(vao);
    glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, vertices.data());
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, indices.data());
    glUseProgram(prog);
    glUniformMatrix4fv(mvp, 1, GL_FALSE, ortho.m);
    glUniform1f(clip, 0);
    glUniform4f(tint, 1, 1, 1, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(tex, 0);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glFinish();
  };
  frame();  // llvmpipe compiles the program's code on its first draw: keep that out of the figures
  for (auto _ : state) frame();
  state.counters["lit_pixels"] = litPixels(*r, frame);
  resetEngine();
}
BENCHMARK(BM_UiDraw_Baseline)->Unit(benchmark::kMicrosecond);

// The toolkit: every image marked dirty, the UI pass rebuilds and batches them, the renderer submits.
void BM_UiDrawRebuildAll(benchmark::State& state) {
  RenderSystem* r = renderer();
  if (!r) return state.SkipWithError("no renderer");
  Images scene(makeAtlas());
  auto frame = [&] {
    for (Image* img : scene.images) img->SetVerticesDirty();
    UISystem::Update();
    r->gl().draw(scene.canvas->drawList());
    glFinish();
  };
  frame();
  for (auto _ : state) frame();
  state.counters["commands"] = double(scene.canvas->drawList().commands.size());
  state.counters["lit_pixels"] = litPixels(*r, frame);
  resetEngine();
}
BENCHMARK(BM_UiDrawRebuildAll)->Unit(benchmark::kMicrosecond);

// One image of the 5,000 recoloured in every frame: the UI pass and the submit of what changed. The
// counters give what one frame rebuilt (graphics) and uploaded (bytes).
void BM_UiDrawOneChanged(benchmark::State& state) {
  RenderSystem* r = renderer();
  if (!r) return state.SkipWithError("no renderer");
  Images scene(makeAtlas());
  Image* one = scene.images[2500];
  r->gl().draw(scene.canvas->drawList());
  glFinish();
  bool red = false;
  FrameStats& frame = RenderStats::get().frame;
  int64_t uploaded = 0, rebuilt = 0;
  for (auto _ : state) {
    red = !red;
    one->setColor(red ? Color{1, 0.5f, 0.5f, 1} : Color::white());
    int64_t bytes = frame.uploadedBytes, graphics = frame.rebuiltGraphics;
    UISystem::Update();
    r->gl().draw(scene.canvas->drawList());
    glFinish();
    uploaded = frame.uploadedBytes - bytes;
    rebuilt = frame.rebuiltGraphics - graphics;
  }
  state.counters["uploaded_bytes"] = double(uploaded);
  state.counters["rebuilt_graphics"] = double(rebuilt);
  state.counters["in_place"] = UISystem::stats().updatedInPlace;
  resetEngine();
}
BENCHMARK(BM_UiDrawOneChanged)->Unit(benchmark::kMicrosecond);

// The CPU part alone: the hand-written loop filling the buffers...
void BM_UiDrawCpu_Baseline(benchmark::State& state) {
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;
  vertices.reserve(kImages * 4);
  indices.reserve(kImages * 6);
  for (auto _ : state) {
    fillQuads(vertices, indices);
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UiDrawCpu_Baseline)->Unit(benchmark::kMicrosecond);

// ... against the toolkit's UI pass rebuilding and batching every image (no GL).
void BM_UiDrawCpuRebuildAll(benchmark::State& state) {
  resetEngine();
  Log::setEcho(false);
  Screen::SetResolution(kSize, kSize);
  Images scene(makeAtlas());
  for (auto _ : state) {
    for (Image* img : scene.images) img->SetVerticesDirty();
    UISystem::Update();
    benchmark::DoNotOptimize(scene.canvas->drawList().vertices.data());
  }
  resetEngine();
}
BENCHMARK(BM_UiDrawCpuRebuildAll)->Unit(benchmark::kMicrosecond);

}  // namespace
