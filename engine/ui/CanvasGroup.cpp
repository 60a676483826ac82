/*
 * Combines the settings of the canvas groups around an object by climbing from it to the top. The
 * static queries share forGroups and differ in how they fold the values, while changes that affect
 * drawing mark the canvases dirty.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UISystem.h"

namespace korva {

void CanvasGroup::setAlpha(float a) {
  m_Alpha = a;
  UISystem::markCanvasesDirty();
}

void CanvasGroup::setIgnoreParentGroups(bool v) {
  m_IgnoreParentGroups = v;
  UISystem::markCanvasesDirty();
}

void CanvasGroup::OnEnable() {
  UISystem::markCanvasesDirty();
}

void CanvasGroup::OnDisable() {
  UISystem::markCanvasesDirty();
}

namespace {
// Calls f on enabled groups from the inside out. A group that ignores its parents is still applied
// itself before the climb ends.
template <class F>
void forGroups(const GameObject* go, F&& f) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    auto* g = t->gameObject()->GetComponent<CanvasGroup>();
    if (g && g->isActiveAndEnabled()) {
      f(*g);
      if (g->ignoreParentGroups()) return;
    }
  }
}
}  // namespace

float CanvasGroup::GroupAlpha(const GameObject* go) {
  float a = 1;
  forGroups(go, [&](const CanvasGroup& g) { a *= g.alpha(); });
  return a;
}

bool CanvasGroup::GroupInteractable(const GameObject* go) {
  bool v = true;
  forGroups(go, [&](const CanvasGroup& g) { v = v && g.interactable(); });
  return v;
}

bool CanvasGroup::GroupBlocksRaycasts(const GameObject* go) {
  bool v = true;
  forGroups(go, [&](const CanvasGroup& g) { v = v && g.blocksRaycasts(); });
  return v;
}

}  // namespace korva
