#pragma once
// The GL objects behind textures, render textures and shaders, owned by the asset they belong to.
// They remember the context they were made in and delete their names only while it is alive.
#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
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

// A render texture's colour texture plus its framebuffer and depth-stencil buffer. A multisampled one
// draws into `drawFramebuffer` (multisampled colour and depth-stencil renderbuffers), which is resolved
// into the texture's framebuffer after each camera.
struct GpuRenderTarget : GpuTexture {
  GLuint framebuffer = 0;
  GLuint depthStencil = 0;
  GLuint drawFramebuffer = 0;  // the framebuffer cameras draw into: `framebuffer` unless multisampled
  GLuint samplesColor = 0;
  GLuint samplesDepthStencil = 0;
  int samples = 1;
  int depthBits = 0;
  int format = 0;  // the RenderTextureFormat it was made with
  bool mipMap = false;
  ~GpuRenderTarget() override {
    if (!alive()) return;
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depthStencil);
    if (drawFramebuffer != framebuffer) glDeleteFramebuffers(1, &drawFramebuffer);
    glDeleteRenderbuffers(1, &samplesColor);
    glDeleteRenderbuffers(1, &samplesDepthStencil);
  }
};

class RenderTexture;
// The GL objects of a render texture with its current settings; nullptr when the GL can draw into
// neither its format nor 8-bit RGBA. A format it cannot draw into is reported once and drawn as RGBA.
std::unique_ptr<GpuRenderTarget> makeRenderTarget(const RenderTexture& texture);
// After a camera drew into the target: resolves the multisampled drawing into the texture, and makes the
// mipmaps again when asked to.
void finishRenderTarget(GpuRenderTarget& target, bool generateMips);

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
