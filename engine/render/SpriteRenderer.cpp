#include "engine/render/SpriteRenderer.h"

#include <algorithm>

namespace korva {

namespace {
// Never freed: sprite renderers may be freed at process exit, after this list would be.
std::vector<SpriteRenderer*>& renderers() {
  static auto* list = new std::vector<SpriteRenderer*>();
  return *list;
}

void forget(SpriteRenderer* r) {
  auto& list = renderers();
  list.erase(std::remove(list.begin(), list.end(), r), list.end());
}
}  // namespace

SpriteRenderer::SpriteRenderer() {
  renderers().push_back(this);
}

SpriteRenderer::~SpriteRenderer() {
  forget(this);
}

void SpriteRenderer::onDestroyObject() {
  forget(this);
  Renderer::onDestroyObject();
}

const std::vector<SpriteRenderer*>& SpriteRenderer::all() {
  return renderers();
}

}  // namespace korva
