// 5,000 quads from one texture in one draw list, one draw: the renderer's submit against a hand-written
// GL ES loop that fills the same buffers and issues the same draw; and a frame whose list did not change
// against one whose list was rebuilt. Headless on llvmpipe; every iteration ends with glFinish, in both.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/engine/HandWrittenUiDraw.h"
#include "bench/engine/Headless.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"

namespace {

using namespace korva;

constexpr int kQuads = 5000;
constexpr int kSize = 256;

struct Scene {
  Texture2D atlas{kSize, kSize};
  DrawList list;
  Scene() {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) atlas.SetPixel(x, y, {x / 255.f, y / 255.f, 0.5f, 1});
    atlas.Apply();
    list.transform = Matrix4x4::Ortho(0, kSize, 0, kSize, -1, 1);
    for (int i = 0; i < kQuads; ++i) {
      float x = float(i % 64) * 4, y = float(i / 64) * 3;
      float u = float(i % 16) / 16, v = float(i / 16 % 16) / 16;
      auto base = uint32_t(list.vertices.size());
      Color32 c{255, 255, 255, 255};
      list.vertices.push_back({{x, y, 0}, c, {u, v}, {}});
      list.vertices.push_back({{x, y + 3, 0}, c, {u, v + 1.f / 16}, {}});
      list.vertices.push_back({{x + 4, y + 3, 0}, c, {u + 1.f / 16, v + 1.f / 16}, {}});
      list.vertices.push_back({{x + 4, y, 0}, c, {u + 1.f / 16, v}, {}});
      for (uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) list.indices.push_back(base + k);
    }
    DrawCommand cmd;
    cmd.texture = &atlas;
    cmd.indexCount = uint32_t(list.indices.size());
    list.commands.push_back(cmd);
    list.markChanged();
  }
};

RenderSystem* renderer() {
  return bench::headlessRenderer(kSize, kSize, "bench_render");
}

// The same work written directly: refill both buffers, set the same program and uniforms, one draw.
void BM_Submit_Baseline(benchmark::State& state) {
  RenderSystem* r = renderer();
  if (!r) return state.SkipWithError("no renderer");
  Scene scene;
  r->gl().bindTarget(r->surface().framebuffer(), kSize, kSize);
  bench::HandWrittenUiDraw gl(kSize, kSize, scene.atlas.pixels().data());
  const GLuint prog = gl.prog, vao = gl.vao, texture = gl.texture;
  const GLint mvp = gl.mvp, clip = gl.clip, tint = gl.tint, tex = gl.tex;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const DrawList& l = scene.list;
  const auto vbytes = GLsizeiptr(l.vertices.size() * sizeof(UIVertex)),
             ibytes = GLsizeiptr(l.indices.size() * 4);
  glBufferData(GL_ARRAY_BUFFER, vbytes, nullptr, GL_DYNAMIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, nullptr, GL_DYNAMIC_DRAW);
  auto submit = [&] {
    glBindVertexArray(vao);
    glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, l.vertices.data());
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, l.indices.data());
    glUseProgram(prog);
    glUniformMatrix4fv(mvp, 1, GL_FALSE, l.transform.m);
    glUniform1f(clip, 0);
    glUniform4f(tint, 1, 1, 1, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(tex, 0);
    glDrawElements(GL_TRIANGLES, GLsizei(l.indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glFinish();
  };
  submit();  // llvmpipe compiles the program's code on its first draw: keep that out of the figures
  for (auto _ : state) submit();
}
BENCHMARK(BM_Submit_Baseline)->Unit(benchmark::kMicrosecond);

// The renderer bound to its surface with the scene's list drawn once, so the program's code and the
// texture upload stay out of the figures; null (and the benchmark skipped) without a renderer.
RenderSystem* drawnOnce(benchmark::State& state, Scene& scene) {
  RenderSystem* r = renderer();
  if (!r) {
    state.SkipWithError("no renderer");
    return nullptr;
  }
  r->gl().bindTarget(r->surface().framebuffer(), kSize, kSize);
  r->gl().draw(scene.list);
  glFinish();
  return r;
}

// The renderer's submit of the list, rebuilt (so uploaded) every frame.
void BM_Submit(benchmark::State& state) {
  Scene scene;
  RenderSystem* r = drawnOnce(state, scene);
  if (!r) return;
  for (auto _ : state) {
    scene.list.markChanged();
    r->gl().draw(scene.list);
    glFinish();
  }
}
BENCHMARK(BM_Submit)->Unit(benchmark::kMicrosecond);

// A frame that rebuilt its list (uploads it) against one in which nothing changed (uploads nothing).
void BM_Redraw_Baseline(benchmark::State& state) {
  BM_Submit(state);
}
BENCHMARK(BM_Redraw_Baseline)->Unit(benchmark::kMicrosecond);

void BM_RedrawUnchanged(benchmark::State& state) {
  Scene scene;
  RenderSystem* r = drawnOnce(state, scene);
  if (!r) return;
  int64_t before = RenderStats::get().frame.uploadedBytes;
  for (auto _ : state) {
    r->gl().draw(scene.list);
    glFinish();
  }
  state.counters["uploaded_bytes"] = double(RenderStats::get().frame.uploadedBytes - before);
}
BENCHMARK(BM_RedrawUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
