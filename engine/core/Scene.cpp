/*
 * Keeps each scene's root objects in a list where every root remembers its own slot, so one can be
 * taken out without a search. Removal may leave a null hole, and compaction closes holes and
 * rewrites the slots. The manager holds two scenes, the active one and the kept one, and moves
 * roots between them, destroys them or walks them for components.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Transform.h"

namespace korva {

void Scene::addRoot(GameObject* go, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_roots.size() - m_holes) {
    go->setRootSlot(m_roots.size());
    m_roots.push_back(go);
    return;
  }
  // Holes must go first so that index counts live roots. Inserting X at 1 into A, B, C gives A, X,
  // B, C, and slots 1 to 3 are rewritten.
  compact();
  m_roots.insert(m_roots.begin() + index, go);
  for (std::size_t i = static_cast<std::size_t>(index); i < m_roots.size(); ++i) m_roots[i]->setRootSlot(i);
}

void Scene::removeRoot(GameObject* go) {
  const std::size_t at = go->rootSlot();
  // A slot that is out of range or holds another object means this object is not a root here, so
  // the call does nothing.
  if (at >= m_roots.size() || m_roots[at] != go) return;
  go->setRootSlot(kNoRootIndex);
  if (at + 1 == m_roots.size()) {
    m_roots.pop_back();  // the common case: a new object given a parent right away
  } else {
    m_roots[at] = nullptr;
    ++m_holes;
  }
  // Trailing holes are dropped too: removing B from A, null, B leaves just A and no holes.
  while (!m_roots.empty() && !m_roots.back()) {
    m_roots.pop_back();
    --m_holes;
  }
  if (m_holes > 64 && m_holes * 2 > m_roots.size()) compact();
}

// Packs in place and keeps the order; the write position never passes the read position. Const
// because reading the roots triggers it.
void Scene::compact() const {
  std::size_t kept = 0;
  for (GameObject* go : m_roots)
    if (go) {
      go->setRootSlot(kept);
      m_roots[kept++] = go;
    }
  m_roots.resize(kept);
  m_holes = 0;
}

void Scene::clearRoots() {
  m_roots.clear();
  m_holes = 0;
}

namespace {
Scene& active() {
  static Scene s("Main");
  return s;
}
Scene& keep() {
  static Scene s("DontDestroyOnLoad");
  return s;
}
}  // namespace

Scene& SceneManager::activeScene() {
  return active();
}
Scene& SceneManager::dontDestroyScene() {
  return keep();
}

void SceneManager::DontDestroyOnLoad(GameObject* go) {
  if (!go || go->isDestroyed()) return;
  Transform* root = go->transform()->root();
  if (root != go->transform())
    Log::warning("DontDestroyOnLoad only works for root objects; keeping '" + root->gameObject()->name() +
                 "'");
  GameObject* r = root->gameObject();
  if (r->scene() == &keep()) return;
  if (r->scene()) r->scene()->removeRoot(r);
  keep().addRoot(r);
  r->setSceneOfTree(&keep());
}

void SceneManager::NewScene(std::string name) {
  // A copy, so that changes to the root list during destruction cannot upset the loop.
  std::vector<GameObject*> roots = active().roots();
  for (GameObject* go : roots) ObjectStore::destroyNow(go);
  active().clearRoots();
  active().m_name = std::move(name);
}

void SceneManager::UnloadAll() {
  for (Scene* scene : {&active(), &keep()}) {
    std::vector<GameObject*> roots = scene->roots();
    for (GameObject* go : roots) ObjectStore::destroyNow(go);
  }
  ObjectStore::flush();
}

void SceneManager::forgetAll() {
  active().clearRoots();
  keep().clearRoots();
  active().m_name = "Main";
}

static void collect(Transform* t, const TypeInfo* type, bool includeInactive, std::vector<Component*>& out) {
  GameObject* go = t->gameObject();
  // An inactive object ends the descent, so its whole subtree is skipped.
  if (!includeInactive && !go->activeInHierarchy()) return;
  for (Component* c : go->components())
    if (!c->isDestroyed() && c->type()->isA(type)) out.push_back(c);
  for (Transform* child : t->children()) collect(child, type, includeInactive, out);
}

std::vector<Component*> SceneManager::FindObjectsOfType(const TypeInfo* type, bool includeInactive) {
  std::vector<Component*> out;
  for (Scene* s : {&active(), &keep()})
    for (GameObject* root : s->roots()) collect(root->transform(), type, includeInactive, out);
  return out;
}

}  // namespace korva
