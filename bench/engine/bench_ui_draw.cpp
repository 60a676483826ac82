// A frame that rebuilds 5,000 images of one atlas under one canvas and submits them (one draw), against a
// hand-written GL ES loop that fills the same vertex buffer and issues the same single draw. Headless on
// llvmpipe (on the calling thread); every iteration ends with glFinish, in both.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/engine/HandWrittenUiDraw.h"
#include "engine/assets/Sprite.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"

namespace {

using namespace korva;

constexpr int kImages = 5000;
constexpr int kSize = 256;

RenderSystem* renderer() {
  static RenderSystem* r = [] {
    setenv("LP_NUM_THREADS", "0", 0);
    Log::setEcho(false);
    Screen::SetResolution(kSize, kSize);
    std::string error;
    RenderSystem* sys = RenderSystem::startHeadless(error);
    if (!sys) std::fprintf(stderr, "bench_ui_draw: %s\n", error.c_str());
    return sys;
  }();
  return r;
}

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
}
BENCHMARK(BM_UiDraw_Baseline)->Unit(benchmark::kMicrosecond);

// The toolkit: every image marked dirty, the UI pass rebuilds and batches them, the renderer submits.
void BM_UiDrawRebuildAll(benchmark::State& state) {
  RenderSystem* r = renderer();
  if (!r) return state.SkipWithError("no renderer");
  Texture2D* atlas = makeAtlas();
  GameObject* root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
  Canvas* canvas = root->AddComponent<Canvas>();
  std::vector<Sprite*> sprites;
  for (int i = 0; i < 256; ++i)
    sprites.push_back(Sprite::Create(atlas, {float(i % 16) * 16, float(i / 16) * 16, 16, 16}));
  std::vector<Image*> images;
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
  r->gl().bindTarget(r->surface().framebuffer(), kSize, kSize);
  r->gl().draw(canvas->drawList());
  glFinish();
  for (auto _ : state) {
    for (Image* img : images) img->SetVerticesDirty();
    UISystem::Update();
    r->gl().draw(canvas->drawList());
    glFinish();
  }
  state.counters["commands"] = double(canvas->drawList().commands.size());
  resetEngine();
}
BENCHMARK(BM_UiDrawRebuildAll)->Unit(benchmark::kMicrosecond);

}  // namespace
