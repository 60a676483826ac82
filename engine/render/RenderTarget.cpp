// The GL objects of a render texture: its colour texture in the texture's format, a depth-stencil
// buffer, and for anti-aliasing a multisampled framebuffer resolved into the texture after drawing.
#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GpuObjects.h"
#include "engine/render/RenderTexture.h"

namespace korva {

namespace {
// The GL enums that allocate one colour format, and the name the fallback error prints. The
// multisampled colour buffer uses the same internal format, so the resolve copies between equal
// formats.
struct ColorFormat {
  GLenum internal, format, type;
  const char* name;
};

ColorFormat colorFormat(RenderTextureFormat f) {
  switch (f) {
    case RenderTextureFormat::ARGBHalf:
      return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, "ARGBHalf"};
    case RenderTextureFormat::RGB565:
      return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, "RGB565"};
    case RenderTextureFormat::ARGB4444:
      return {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, "ARGB4444"};
    case RenderTextureFormat::R8:
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, "R8"};
    // Default and any value without a case of its own leave the switch and get 8-bit RGBA.
    case RenderTextureFormat::ARGB32:
    case RenderTextureFormat::Default:
      break;
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, "ARGB32"};
}

// Makes the objects with one colour format; false when the GL cannot draw into it.
bool build(GpuRenderTarget& t, ColorFormat cf) {
  glGenTextures(1, &t.name);
  glBindTexture(GL_TEXTURE_2D, t.name);
  // Null data reserves the storage without filling it, so the pixels are undefined until something
  // clears or draws them.
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(cf.internal), t.width, t.height, 0, cf.format, cf.type, nullptr);
  // GL's default minifying filter reads mip levels, which would leave a texture without them
  // incomplete when sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  t.filter = FilterMode::Bilinear;
  t.wrap = TextureWrapMode::Clamp;
  if (t.mipMap) glGenerateMipmap(GL_TEXTURE_2D);
  t.hasMips = t.mipMap;
  glGenFramebuffers(1, &t.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
  // Equal names mean there is nothing to resolve; finishRenderTarget tests exactly this. The
  // multisampled path below replaces drawFramebuffer with one of its own.
  t.drawFramebuffer = t.framebuffer;
  if (t.samples <= 1) {
    if (t.depthBits > 0) {
      glGenRenderbuffers(1, &t.depthStencil);
      glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width, t.height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // The check at the end sees only the multisampled framebuffer, so the one holding the texture is
  // checked while it is still bound.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  // As many samples as the GL offers for the format, up to the count asked for.
  GLint offered = 1;
  // GL lists sample counts from highest to lowest, so asking for one value gives the maximum.
  // Asking for 8 where 4 is offered gives 4; asking for 4 where 8 is offered stays 4.
  glGetInternalformativ(GL_RENDERBUFFER, cf.internal, GL_SAMPLES, 1, &offered);
  t.samples = std::max(1, std::min(t.samples, int(offered)));
  glGenFramebuffers(1, &t.drawFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.drawFramebuffer);
  glGenRenderbuffers(1, &t.samplesColor);
  glBindRenderbuffer(GL_RENDERBUFFER, t.samplesColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, cf.internal, t.width, t.height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.samplesColor);
  if (t.depthBits > 0) {
    glGenRenderbuffers(1, &t.samplesDepthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, t.samplesDepthStencil);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH24_STENCIL8, t.width, t.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              t.samplesDepthStencil);
  }
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}
}  // namespace

std::unique_ptr<GpuRenderTarget> makeRenderTarget(const RenderTexture& rt) {
  auto make = [&](ColorFormat cf) {
    auto t = std::make_unique<GpuRenderTarget>();
    t->width = rt.width();
    t->height = rt.height();
    t->version = rt.version();
    t->samples = rt.antiAliasing();
    t->depthBits = rt.depth();
    // The format asked for, even when the fallback draws as ARGB32: bindRenderTexture compares
    // this field with renderFormat(), and a mismatch would rebuild the target on every bind.
    t->format = int(rt.renderFormat());
    t->mipMap = rt.useMipMap();
    bool complete = build(*t, cf);
    return std::pair{std::move(t), complete};
  };
  ColorFormat wanted = colorFormat(rt.renderFormat());
  auto [target, complete] = make(wanted);
  // A failed RGBA8 target returns null at once, since the fallback below would only try the same
  // format again.
  if (complete || wanted.internal == GL_RGBA8) return complete ? std::move(target) : nullptr;
  Log::error(std::string("Failed to create render texture '") + rt.name() +
             "': this GL cannot draw into the " + wanted.name + " format, so it draws as ARGB32");
  auto [fallback, ok] = make(colorFormat(RenderTextureFormat::ARGB32));
  if (!ok) return nullptr;
  fallback->format = int(rt.renderFormat());  // made already: not reported again
  return std::move(fallback);
}

// Called by drawCamera once the camera's items are drawn, to bring the texture up to date before
// others sample it.
void finishRenderTarget(GpuRenderTarget& t, bool generateMips) {
  if (t.drawFramebuffer != t.framebuffer) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.drawFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.framebuffer);
    // A blit obeys the scissor test, so a scissor left on by drawing would resolve only part of
    // the texture.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  }
  // Must follow the resolve, as the smaller levels are computed from the level 0 it has just
  // written.
  if (t.mipMap && generateMips) {
    glBindTexture(GL_TEXTURE_2D, t.name);
    glGenerateMipmap(GL_TEXTURE_2D);
  }
}

}  // namespace korva
