#pragma once
// The GL objects behind textures, render textures and shaders, owned by the asset they belong to.
// They remember the context they were made in and delete their names only while it is alive.
#include <GLES3/gl3.h>

#include <cstdint>
#include <vector>

#include "engine/assets/GpuResource.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/RenderSurface.h"

namespace korva {

struct GpuTexture : GpuResource {
  GLuint name = 0;
  unsigned epoch = currentGLContextEpoch();
  uint64_t version = 0;
  int width = 0;
  int height = 0;
  FilterMode filter = FilterMode::Bilinear;
  TextureWrapMode wrap = TextureWrapMode::Repeat;
  bool hasMips = false;
  bool alive() const { return name && epoch == currentGLContextEpoch(); }
  ~GpuTexture() override {
    if (alive()) glDeleteTextures(1, &name);
  }
};

// A render texture's colour texture plus its framebuffer and depth-stencil buffer.
struct GpuRenderTarget : GpuTexture {
  GLuint framebuffer = 0;
  GLuint depthStencil = 0;
  ~GpuRenderTarget() override {
    if (!alive()) return;
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depthStencil);
  }
};

struct GpuProgram : GpuResource {
  GLuint program = 0;
  unsigned epoch = currentGLContextEpoch();
  bool failed = false;
  GLint mvp = -1;
  GLint clipRect = -1;
  GLint clipEnabled = -1;
  GLint mainTex = -1;
  std::vector<GLint> properties;  // one location per declared property, in declaration order
  ~GpuProgram() override {
    if (program && epoch == currentGLContextEpoch()) glDeleteProgram(program);
  }
};

}  // namespace korva
