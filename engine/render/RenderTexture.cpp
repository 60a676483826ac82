/*
 * Makes render textures and recycles temporary ones through a process-wide pool, which also
 * remembers the active target. Releasing puts a texture in the free list, and a later request with
 * the same width, height and depth takes it out again, with its contents as they were.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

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

RenderTexture::RenderTexture(int width, int height, int depth) : Texture2D(width, height), m_depth(depth) {
  filterMode = FilterMode::Bilinear;
  wrapMode = TextureWrapMode::Clamp;
}

RenderTexture* RenderTexture::Create(int width, int height, int depth) {
  return ObjectStore::create<RenderTexture>(width, height, depth);
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth) {
  auto& free = pool().free;
  // Entries are weak, so destroyed textures are dropped before the loop below reads their size.
  std::erase_if(free, [](const Ref<RenderTexture>& r) { return !r; });
  for (auto it = free.begin(); it != free.end(); ++it) {
    RenderTexture* t = it->get();
    if (t->width() == width && t->height() == height && t->depth() == depth) {
      free.erase(it);
      return t;
    }
  }
  return Create(width, height, depth);
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
  if (!texture) return;
  auto& free = pool().free;
  // Listing a texture twice would hand it to two callers at once.
  if (std::find(free.begin(), free.end(), texture) == free.end()) free.emplace_back(texture);
}

RenderTexture* RenderTexture::active() {
  return pool().active.get();
}

void RenderTexture::setActive(RenderTexture* texture) {
  pool().active = texture;
}

}  // namespace korva
