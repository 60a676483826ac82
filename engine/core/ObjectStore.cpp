#include "engine/core/ObjectStore.h"

#include <unordered_map>

namespace korva {

namespace {
struct Store {
  std::unordered_map<int, std::unique_ptr<Object>> live;
  std::vector<Object*> pendingDestroy;  // Destroy() calls waiting for the end of the frame
  std::vector<int> dead;                // destroyed, freed at the next flush
};
Store& store() {
  static Store s;
  return s;
}
}  // namespace

void ObjectStore::adopt(std::unique_ptr<Object> obj) {
  int id = obj->GetInstanceID();
  store().live.emplace(id, std::move(obj));
}

Object* ObjectStore::find(int instanceId) {
  auto& live = store().live;
  auto it = live.find(instanceId);
  // A destroyed object stays in the map until the next flush, so being present is not enough.
  return it == live.end() || it->second->isDestroyed() ? nullptr : it->second.get();
}

void ObjectStore::destroyNow(Object* obj) {
  // An object counts as destroyed only once its teardown returns; until then a destroy from inside it
  // (an OnDestroy destroying its own object) is ignored instead of starting the teardown again.
  if (!obj || obj->isDestroyed() || obj->m_destroying) return;
  obj->m_destroying = true;
  obj->onDestroyObject();
  if (obj->isDestroyed()) return;
  obj->markDestroyed();
  store().dead.push_back(obj->GetInstanceID());
}

void ObjectStore::destroyLater(Object* obj) {
  if (!obj || obj->isDestroyed() || obj->m_destroyPending || obj->m_destroying) return;
  obj->m_destroyPending = true;
  store().pendingDestroy.push_back(obj);
}

void ObjectStore::flush() {
  auto& s = store();
  // Destroying may queue further destroys (OnDestroy calling Destroy); run until none are left.
  while (!s.pendingDestroy.empty()) {
    // Teardown can append to pendingDestroy, so the loop walks a detached batch. Entries destroyed
    // along the way are still allocated, because erasing waits until the queue is empty.
    std::vector<Object*> batch;
    batch.swap(s.pendingDestroy);
    for (Object* obj : batch)
      if (!obj->isDestroyed()) destroyNow(obj);
  }
  std::vector<int> dead;
  dead.swap(s.dead);
  for (int id : dead) s.live.erase(id);
}

void ObjectStore::clear() {
  auto& s = store();
  s.pendingDestroy.clear();
  for (auto& [id, obj] : s.live) obj->markDestroyed();
  s.dead.clear();
  // Destructors run on a detached map, so one that calls back into the store finds it empty
  // instead of half erased.
  auto live = std::move(s.live);
  s.live.clear();
  live.clear();
}

size_t ObjectStore::liveCount() {
  size_t n = 0;
  for (auto& [id, obj] : store().live) n += obj->isDestroyed() ? 0 : 1;
  return n;
}

std::vector<Object*> ObjectStore::findOfType(const TypeInfo* type) {
  std::vector<Object*> out;
  for (auto& [id, obj] : store().live)
    if (!obj->isDestroyed() && obj->type()->isA(type)) out.push_back(obj.get());
  return out;
}

}  // namespace korva
