/*
 * Delivers Awake, OnEnable, Start, the per-frame events, OnDisable and OnDestroy to behaviours.
 * Attaching, activating or enabling a behaviour leads through Awake to enable(), which queues it
 * for runPendingStarts(); once started, it joins one list per event, which run() walks. Each
 * behaviour stores its own index in these lists, so removal only nulls an entry, and both sides
 * must change together. Flags are set before the callbacks because a callback may disable, destroy
 * or deactivate its own behaviour. The lists have no lock, so calls belong on one thread.
 */
#include "engine/core/Lifecycle.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace korva {

namespace {
// Started behaviours that are active and enabled, in start order, one list per per-frame event;
// removed ones leave a hole until the list is compacted after its pass.
struct EventEntry {
  Behaviour* b;
  Behaviour::EventFn fn;
};
struct EventList {
  std::vector<EventEntry> items;
  int holes = 0;
  int iterating = 0;
};
struct Lists {
  EventList events[3];
  std::vector<Behaviour*> pendingStart;
};
Lists g;

void collectTree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* child : go->transform()->children()) collectTree(child->gameObject(), out);
}
}  // namespace

void Lifecycle::attached(Behaviour* b) {
  GameObject* go = b->gameObject();
  // On an inactive object, Awake waits until refreshActive() finds the object active.
  if (!go->activeInHierarchy()) return;
  b->m_awoken = true;
  invokeGuarded([b] { b->Awake(); });
  if (b->isDestroyed() || !go->activeInHierarchy()) return;
  if (b->m_enabled) enable(b);
}

void Lifecycle::enabledChanged(Behaviour* b) {
  GameObject* go = b->gameObject();
  if (!go || !go->activeInHierarchy()) return;
  if (b->m_enabled && !b->m_enabledCalled) {
    if (!b->m_awoken) {
      b->m_awoken = true;
      invokeGuarded([b] { b->Awake(); });
      if (b->isDestroyed() || !b->m_enabled) return;
    }
    enable(b);
  } else if (!b->m_enabled && b->m_enabledCalled) {
    disable(b);
  }
}

void Lifecycle::refreshActive(GameObject* root) {
  std::vector<GameObject*> tree;
  // The tree is copied before any callback runs, parents first, because callbacks may change the
  // hierarchy while it is walked.
  collectTree(root, tree);
  for (GameObject* go : tree) {
    if (go->isDestroyed()) continue;
    if (!go->refreshActiveInHierarchy()) continue;
    bool now = go->activeInHierarchy();
    std::vector<Component*> comps = go->components();
    for (Component* c : comps) {
      auto* b = objectCast<Behaviour>(c);
      if (!b || b->isDestroyed()) continue;
      if (now) {
        if (!b->m_awoken) {
          b->m_awoken = true;
          invokeGuarded([b] { b->Awake(); });
          if (b->isDestroyed()) continue;
        }
        // Awake may have deactivated the object again, so its state is read afresh rather than
        // taken from now.
        if (b->m_enabled && !b->m_enabledCalled && go->activeInHierarchy()) enable(b);
      } else {
        if (b->m_enabledCalled) disable(b);
        // Runs for a disabled behaviour too, since disable() itself does not stop routines.
        RoutineScheduler::stopAll(b);
      }
    }
  }
}

void Lifecycle::destroying(Behaviour* b) {
  if (b->m_enabledCalled) disable(b);
  RoutineScheduler::stopAll(b);
  unlist(b);
  if (b->m_awoken) invokeGuarded([b] { b->OnDestroy(); });
  // OnDestroy may have started routines, so they are stopped a second time.
  RoutineScheduler::stopAll(b);
}

void Lifecycle::enable(Behaviour* b) {
  b->m_enabledCalled = true;
  invokeGuarded([b] { b->OnEnable(); });
  if (b->isDestroyed() || !b->m_enabledCalled) return;
  if (!b->m_started) {
    // OnEnable may have disabled and re-enabled the behaviour, in which case it is queued already.
    if (b->m_startSlot < 0) {
      b->m_startSlot = static_cast<int>(g.pendingStart.size());
      g.pendingStart.push_back(b);
    }
  } else {
    list(b);
  }
}

void Lifecycle::list(Behaviour* b) {
  for (int e = 0; e < 3; ++e) {
    if (b->m_slots[e] >= 0 || (b->m_skipEvents & (1 << e))) continue;
    if (!b->m_eventFns[e]) {
      b->m_skipEvents |= static_cast<unsigned char>(1 << e);
      continue;
    }
    auto& l = g.events[e].items;
    b->m_slots[e] = static_cast<int>(l.size());
    l.push_back({b, b->m_eventFns[e]});
  }
}

void Lifecycle::disable(Behaviour* b) {
  b->m_enabledCalled = false;
  unlist(b);
  invokeGuarded([b] { b->OnDisable(); });
}

void Lifecycle::unlist(Behaviour* b, Event e) {
  if (b->m_slots[e] < 0) return;
  // Erasing the entry would shift those after it and make their stored slots wrong, also for a
  // pass in progress.
  g.events[e].items[b->m_slots[e]].b = nullptr;
  b->m_slots[e] = -1;
  ++g.events[e].holes;
}

void Lifecycle::notImplemented(Behaviour* b, Event e) {
  b->m_skipEvents |= static_cast<unsigned char>(1 << e);
  unlist(b, e);
}

void Lifecycle::unlist(Behaviour* b) {
  for (int e = 0; e < 3; ++e) unlist(b, static_cast<Event>(e));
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
    // Set before Start, so a behaviour that disables and re-enables itself there goes to the lists
    // and not back into the queue.
    b->m_started = true;
    invokeGuarded([b] { b->Start(); });
    if (!b->isDestroyed() && b->m_enabledCalled) list(b);
  }
  g.pendingStart.clear();
}

void Lifecycle::compact(Event e) {
  EventList& l = g.events[e];
  if (l.holes == 0 || l.iterating) return;
  // Start order is kept: [A, hole, C] becomes [A, C], and the slot of C goes from 2 to 1.
  size_t out = 0;
  for (const EventEntry& entry : l.items)
    if (entry.b) {
      entry.b->m_slots[e] = static_cast<int>(out);
      l.items[out++] = entry;
    }
  l.items.resize(out);
  l.holes = 0;
}

void Lifecycle::run(Event e) {
  // Behaviours that start during this pass wait for the next one; the pass covers the list as it began.
  // Each entry carries the function to call, so the pass reads only this list.
  EventList& l = g.events[e];
  ++l.iterating;
  size_t n = l.items.size();
  for (size_t i = 0; i < n; ++i) {
    // Copied because a callback may enable a behaviour and so reallocate items. One disabled
    // earlier in this pass reads as null and is skipped.
    EventEntry entry = l.items[i];
    if (entry.b) invokeGuarded([&] { entry.fn(entry.b); });
  }
  --l.iterating;
  compact(e);
}

void Lifecycle::fixedUpdate() {
  run(kFixed);
}
void Lifecycle::update() {
  run(kUpdate);
}
void Lifecycle::lateUpdate() {
  run(kLate);
}
void Lifecycle::applicationQuit() {
  for (Component* c : SceneManager::FindObjectsOfType(Behaviour::staticType()))
    if (auto* b = static_cast<Behaviour*>(c); b->isActiveAndEnabled())
      invokeGuarded([b] { b->OnApplicationQuit(); });
}

size_t Lifecycle::updatingCount() {
  return g.events[kUpdate].items.size() - g.events[kUpdate].holes;
}

// Resets the slots first: a stale one would make a later unlist() index past the emptied lists.
// Call it only between passes, as run() keeps indexing up to its starting length.
void Lifecycle::clear() {
  for (auto& l : g.events)
    for (const EventEntry& entry : l.items)
      if (entry.b) std::fill(std::begin(entry.b->m_slots), std::end(entry.b->m_slots), -1);
  for (Behaviour* b : g.pendingStart)
    if (b) b->m_startSlot = -1;
  g = Lists{};
}

}  // namespace korva
