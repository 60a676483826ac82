#include "engine/core/Lifecycle.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace korva {

namespace {
struct Lists {
  // Started behaviours that are active and enabled, in start order; removed ones leave a hole until
  // compaction.
  std::vector<Behaviour*> updating;
  std::vector<Behaviour*> pendingStart;
  int holes = 0;
  int iterating = 0;
};
Lists g;

void collectTree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* child : go->transform()->children()) collectTree(child->gameObject(), out);
}
}  // namespace

void Lifecycle::attached(Behaviour* b) {
  GameObject* go = b->gameObject();
  if (!go->activeInHierarchy()) return;
  b->m_awoken = true;
  b->Awake();
  if (b->isDestroyed() || !go->activeInHierarchy()) return;
  if (b->m_enabled) enable(b);
}

void Lifecycle::enabledChanged(Behaviour* b) {
  GameObject* go = b->gameObject();
  if (!go || !go->activeInHierarchy()) return;
  if (b->m_enabled && !b->m_enabledCalled) {
    if (!b->m_awoken) {
      b->m_awoken = true;
      b->Awake();
      if (b->isDestroyed() || !b->m_enabled) return;
    }
    enable(b);
  } else if (!b->m_enabled && b->m_enabledCalled) {
    disable(b);
  }
}

void Lifecycle::refreshActive(GameObject* root) {
  std::vector<GameObject*> tree;
  collectTree(root, tree);
  for (GameObject* go : tree) {
    if (go->isDestroyed()) continue;
    Transform* parent = go->transform()->parent();
    bool now = go->m_activeSelf && (!parent || parent->gameObject()->m_activeInHierarchy);
    if (now == go->m_activeInHierarchy) continue;
    go->m_activeInHierarchy = now;
    std::vector<Component*> comps = go->components();
    for (Component* c : comps) {
      auto* b = objectCast<Behaviour>(c);
      if (!b || b->isDestroyed()) continue;
      if (now) {
        if (!b->m_awoken) {
          b->m_awoken = true;
          b->Awake();
          if (b->isDestroyed()) continue;
        }
        if (b->m_enabled && !b->m_enabledCalled && go->m_activeInHierarchy) enable(b);
      } else {
        if (b->m_enabledCalled) disable(b);
        RoutineScheduler::stopAll(b);
      }
    }
  }
}

void Lifecycle::destroying(Behaviour* b) {
  if (b->m_enabledCalled) disable(b);
  RoutineScheduler::stopAll(b);
  unlist(b);
  if (b->m_awoken) b->OnDestroy();
  RoutineScheduler::stopAll(b);
}

void Lifecycle::enable(Behaviour* b) {
  b->m_enabledCalled = true;
  b->OnEnable();
  if (b->isDestroyed() || !b->m_enabledCalled) return;
  if (!b->m_started) {
    if (b->m_startSlot < 0) {
      b->m_startSlot = static_cast<int>(g.pendingStart.size());
      g.pendingStart.push_back(b);
    }
  } else if (b->m_updateSlot < 0) {
    b->m_updateSlot = static_cast<int>(g.updating.size());
    g.updating.push_back(b);
  }
}

void Lifecycle::disable(Behaviour* b) {
  b->m_enabledCalled = false;
  unlist(b);
  b->OnDisable();
}

void Lifecycle::unlist(Behaviour* b) {
  if (b->m_updateSlot >= 0) {
    g.updating[b->m_updateSlot] = nullptr;
    b->m_updateSlot = -1;
    ++g.holes;
  }
  if (b->m_startSlot >= 0) {
    g.pendingStart[b->m_startSlot] = nullptr;
    b->m_startSlot = -1;
  }
}

void Lifecycle::runPendingStarts() {
  // Start may enable further behaviours; they join the list and start in this same pass.
  for (size_t i = 0; i < g.pendingStart.size(); ++i) {
    Behaviour* b = g.pendingStart[i];
    if (!b) continue;
    g.pendingStart[i] = nullptr;
    b->m_startSlot = -1;
    b->m_started = true;
    b->Start();
    if (!b->isDestroyed() && b->m_enabledCalled && b->m_updateSlot < 0) {
      b->m_updateSlot = static_cast<int>(g.updating.size());
      g.updating.push_back(b);
    }
  }
  g.pendingStart.clear();
  compact();
}

void Lifecycle::compact() {
  if (g.holes == 0 || g.iterating) return;
  size_t out = 0;
  for (Behaviour* b : g.updating)
    if (b) {
      b->m_updateSlot = static_cast<int>(out);
      g.updating[out++] = b;
    }
  g.updating.resize(out);
  g.holes = 0;
}

template <class Fn>
void Lifecycle::forEachUpdating(Fn fn) {
  // Behaviours that start during this pass wait for the next one; the list is fixed at its current length.
  ++g.iterating;
  size_t n = g.updating.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = g.updating[i];
    if (b) fn(b);
  }
  --g.iterating;
  compact();
}

void Lifecycle::fixedUpdate() {
  forEachUpdating([](Behaviour* b) { b->FixedUpdate(); });
}
void Lifecycle::update() {
  forEachUpdating([](Behaviour* b) { b->Update(); });
}
void Lifecycle::lateUpdate() {
  forEachUpdating([](Behaviour* b) { b->LateUpdate(); });
}
void Lifecycle::applicationQuit() {
  forEachUpdating([](Behaviour* b) { b->OnApplicationQuit(); });
}

size_t Lifecycle::updatingCount() {
  return g.updating.size() - g.holes;
}

void Lifecycle::clear() {
  for (Behaviour* b : g.updating)
    if (b) b->m_updateSlot = -1;
  for (Behaviour* b : g.pendingStart)
    if (b) b->m_startSlot = -1;
  g = Lists{};
}

}  // namespace korva
