/*
 * Keeps the settings of a texture that can be drawn into, and a process-wide pool holding released
 * temporary textures and the active target. GetTemporary takes a matching texture out of the pool
 * or makes one, and ReleaseTemporary puts it back. Setters here that change how the GPU copy is
 * laid out drop that copy, so it is rebuilt from the new settings at its next use.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"

namespace korva {

namespace {
struct Pool {
  std::vector<Ref<RenderTexture>> free;
  Ref<RenderTexture> active;
};
Pool& pool() {
  static Pool p;
  return p;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture2D(width, height, TextureFormat::RGBA32, false), m_depth(depth), m_format(format) {
  filterMode = FilterMode::Bilinear;
  wrapMode = TextureWrapMode::Clamp;
}

RenderTexture* RenderTexture::Create(int width, int height, int depth, RenderTextureFormat format) {
  return ObjectStore::create<RenderTexture>(width, height, depth, format);
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth, RenderTextureFormat format,
                                           int antiAliasing) {
  // Sizes as the texture will have them, so that a pooled one matches what is asked for.
  width = std::clamp(width, 1, kMaxTextureSize);
  height = std::clamp(height, 1, kMaxTextureSize);
  auto& free = pool().free;
  // A pooled texture can be destroyed while it waits here; its reference then reads empty and has
  // to go before the loop dereferences it.
  std::erase_if(free, [](const Ref<RenderTexture>& r) { return !r; });
  for (auto it = free.begin(); it != free.end(); ++it) {
    RenderTexture* t = it->get();
    if (t->width() == width && t->height() == height && t->depth() == depth && t->renderFormat() == format &&
        t->antiAliasing() == antiAliasing) {
      free.erase(it);
      return t;
    }
  }
  RenderTexture* t = Create(width, height, depth, format);
  t->setAntiAliasing(antiAliasing);
  return t;
}

bool RenderTexture::setAntiAliasing(int samples) {
  if (samples != 1 && samples != 2 && samples != 4 && samples != 8) {
    Log::error("Failed to set anti-aliasing of render texture '" + name() + "' to " +
               std::to_string(samples) + ": it must be 1, 2, 4 or 8");
    return false;
  }
  // Only a real change drops the GPU copy: setting 4 over 4 keeps it, 4 over 1 does not.
  if (samples != m_antiAliasing) gpu.reset();
  m_antiAliasing = samples;
  return true;
}

void RenderTexture::setUseMipMap(bool v) {
  if (v != m_useMipMap) gpu.reset();
  m_useMipMap = v;
}

bool RenderTexture::Create() {
  m_created = true;
  return true;
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
  if (!texture) return;
  auto& free = pool().free;
  // A texture released twice is listed once; two entries would hand it to two users at the same
  // time.
  if (std::find(free.begin(), free.end(), texture) == free.end()) free.emplace_back(texture);
}

RenderTexture* RenderTexture::active() {
  return pool().active.get();
}

void RenderTexture::setActive(RenderTexture* texture) {
  pool().active = texture;
}

}  // namespace korva
