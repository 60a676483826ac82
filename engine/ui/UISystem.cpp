#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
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
  uint64_t transformChanges = ~0ull;  // Transform::changeCount() when the lists were last built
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

void UISystem::Update() {
  UIState& s = ui();
  s.stats = {};
  auto canvases = s.canvases;
  for (Canvas* c : canvases)
    if (c->isRootCanvas()) c->placeRoot();
  // Layout before geometry: the children's rects are final when their graphics rebuild.
  LayoutRebuilder::RebuildDirty();
  // A rebuild may queue others (a font atlas that grew invalidates every text drawn from it): a few
  // rounds settle it; whatever is still queued waits for the next frame.
  for (int round = 0; round < 4 && !s.queue.empty(); ++round) {
    auto queue = std::move(s.queue);
    s.queue.clear();
    for (Graphic* g : queue) g->m_queued = false;
    for (Graphic* g : queue) {
      if (!g->m_verticesDirty || !g->isActiveAndEnabled()) continue;
      g->Rebuild();
      ++s.stats.rebuiltGraphics;
    }
    for (Text* t : s.texts)
      if (t->atlasStale()) t->SetVerticesDirty();
  }
  RenderStats::addRebuiltGraphics(s.stats.rebuiltGraphics);
  bool force = s.forceLists;
  s.forceLists = false;
  // Nothing rebuilt, nothing moved, nothing enabled or disabled: every list stands as it is.
  bool unchanged = !force && s.stats.rebuiltGraphics == 0 && Transform::changeCount() == s.transformChanges;
  s.transformChanges = Transform::changeCount();
  for (Canvas* c : canvases) {
    if (!c->ownsDrawList()) {
      if (!c->m_list.commands.empty()) c->m_list.clear(), c->m_signature.clear();
      continue;
    }
    if (unchanged) {
      c->m_list.transform = c->canvasToClip();
    } else if (CanvasBatcher::build(*c, force)) {
      ++s.stats.rebuiltLists;
    }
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
