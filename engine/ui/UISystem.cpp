#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Mask.h"
#include "engine/ui/CanvasBatcher.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RaycastTargets.h"
#include "engine/ui/Text.h"

namespace korva {

namespace {
struct UIState {
  std::vector<Graphic*> queue;
  std::vector<Canvas*> canvases;
  std::vector<Text*> texts;
  UIStats stats;
  bool forceLists = true;
  uint64_t transformChanges = ~0ull;  // Transform::changeCount() when the lists were last brought up to date
  uint64_t hierarchyChanges = ~0ull;  // Transform::hierarchyCount() then
  std::vector<Graphic*> changed;      // scratch of a pass: graphics rebuilt or moved
  std::vector<Transform*> moved;      // scratch of a pass
};
// Never destroyed: graphics may be torn down after static destructors started.
UIState& ui() {
  static UIState* s = new UIState;
  return *s;
}
}  // namespace

void UISystem::queueRebuild(Graphic* g) {
  if (g->m_queued) return;
  g->m_queued = true;
  ui().queue.push_back(g);
}

void UISystem::forget(Graphic* g) {
  if (!g->m_queued) return;
  std::erase(ui().queue, g);
  g->m_queued = false;
  ui().forceLists = true;
}

void UISystem::addCanvas(Canvas* c) {
  UIState& s = ui();
  // Again with every canvas: an engine reset (tests) may have taken the renderer's source away.
  RenderSystem::setUiLayerSource(layerSource());
  if (std::find(s.canvases.begin(), s.canvases.end(), c) == s.canvases.end()) s.canvases.push_back(c);
  s.forceLists = true;
  RaycastTargets::markDirty();
}

void UISystem::removeCanvas(Canvas* c) {
  std::erase(ui().canvases, c);
  ui().forceLists = true;
  RaycastTargets::markDirty();
}

void UISystem::addText(Text* t) {
  auto& v = ui().texts;
  if (std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
}

void UISystem::removeText(Text* t) {
  std::erase(ui().texts, t);
}

const std::vector<Text*>& UISystem::texts() {
  return ui().texts;
}

void UISystem::markCanvasesDirty() {
  ui().forceLists = true;
}

const std::vector<Canvas*>& UISystem::canvases() {
  return ui().canvases;
}

const UIStats& UISystem::stats() {
  return ui().stats;
}

namespace {
// Appends the graphics of the subtrees that moved; false when a move changes more than single graphics
// inside a canvas (a mask or a nested canvas moved, whose clip or list moves with it).
bool movedGraphics(const std::vector<Transform*>& moved, const std::vector<Canvas*>& canvases,
                   std::vector<Graphic*>& out) {
  static std::vector<Transform*> stack;
  for (Transform* t : moved) {
    // A root canvas, or something above one, moving carries its canvas's list along (its matrix): the
    // graphics keep their place in canvas space.
    bool above = false;
    for (Canvas* c : canvases)
      if (c->transform()->IsChildOf(t)) {
        if (!c->isRootCanvas()) return false;
        above = true;
      }
    if (above) continue;
    stack.assign(1, t);
    while (!stack.empty()) {
      Transform* at = stack.back();
      stack.pop_back();
      for (Component* c : at->gameObject()->components()) {
        const TypeInfo* type = c->type();
        if (type->isA(Graphic::staticType()))
          out.push_back(static_cast<Graphic*>(c));
        else if (type->isA(Mask::staticType()) || type->isA(RectMask2D::staticType()))
          return false;
      }
      stack.insert(stack.end(), at->children().begin(), at->children().end());
    }
  }
  return true;
}
}  // namespace

void UISystem::Update() {
  UIState& s = ui();
  s.stats = {};
  auto canvases = s.canvases;
  for (Canvas* c : canvases)
    if (c->isRootCanvas()) c->placeRoot();
  // Layout before geometry: the children's rects are final when their graphics rebuild.
  LayoutRebuilder::RebuildDirty();
  s.changed.clear();
  // A rebuild may queue others (a font atlas that grew invalidates every text drawn from it): a few
  // rounds settle it; whatever is still queued waits for the next frame.
  for (int round = 0; round < 4 && !s.queue.empty(); ++round) {
    auto queue = std::move(s.queue);
    s.queue.clear();
    for (Graphic* g : queue) g->m_queued = false;
    for (Graphic* g : queue) {
      if (!g->m_verticesDirty || !g->isActiveAndEnabled()) continue;
      g->Rebuild();
      s.changed.push_back(g);
      ++s.stats.rebuiltGraphics;
    }
    for (Text* t : s.texts)
      if (t->atlasStale()) t->SetVerticesDirty();
  }
  RenderStats::addRebuiltGraphics(s.stats.rebuiltGraphics);
  bool force = s.forceLists || Transform::hierarchyCount() != s.hierarchyChanges;
  s.forceLists = false;
  const uint64_t changes = Transform::changeCount();
  // What moved since the last pass, as whole subtrees; more than the transforms keep track of, or a mask
  // or nested canvas among them, and every canvas walks its tree again.
  if (!force && changes != s.transformChanges) {
    s.moved.clear();
    size_t rebuilt = s.changed.size();
    force = !Transform::changedSince(s.transformChanges, s.moved) || !movedGraphics(s.moved, canvases, s.changed);
    // A graphic both rebuilt and moved is one change (the rebuilt ones are each there once already).
    if (!force && s.changed.size() > rebuilt) {
      std::sort(s.changed.begin(), s.changed.end());
      s.changed.erase(std::unique(s.changed.begin(), s.changed.end()), s.changed.end());
    }
  }
  s.transformChanges = changes;
  s.hierarchyChanges = Transform::hierarchyCount();
  for (Canvas* c : canvases) {
    if (!c->ownsDrawList()) {
      if (!c->m_list.commands.empty()) c->m_list.clear(), c->m_batch.reset();
      continue;
    }
    bool rebuilt = force                ? CanvasBatcher::build(*c, false)
                   : s.changed.empty() ? (c->m_list.transform = c->canvasToClip(), false)
                                        : CanvasBatcher::update(*c, s.changed, s.stats.updatedInPlace);
    if (rebuilt) ++s.stats.rebuiltLists;
    s.stats.drawCommands += int(c->m_list.commands.size());
    s.stats.vertices += int(c->m_list.vertices.size());
  }
}

void UISystem::CollectLayers(std::vector<UiLayer>& out) {
  for (Canvas* c : ui().canvases) {
    if (!c->isActiveAndEnabled() || !c->ownsDrawList()) continue;
    UiLayer l;
    l.camera = c->drawCamera();
    l.sortingLayerValue = c->sortingLayerValue();
    l.sortingOrder = c->sortingOrder();
    l.layer = c->gameObject()->layer();
    l.list = &c->drawList();
    out.push_back(l);
  }
}

UiLayerSource UISystem::layerSource() {
  return [](std::vector<UiLayer>& out) { CollectLayers(out); };
}

}  // namespace korva
