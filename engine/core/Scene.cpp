#include "engine/core/Scene.h"

#include <algorithm>
#include <iterator>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Transform.h"

namespace korva {

void Scene::addRoot(GameObject* go, int index) {
  if (index < 0 || index > static_cast<int>(m_roots.size())) index = static_cast<int>(m_roots.size());
  m_roots.insert(m_roots.begin() + index, go);
}

void Scene::removeRoot(GameObject* go) {
  // From the back: the root removed most often is the one just created and then given a parent.
  auto it = std::find(m_roots.rbegin(), m_roots.rend(), go);
  if (it != m_roots.rend()) m_roots.erase(std::next(it).base());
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
  std::vector<GameObject*> roots = active().roots();
  for (GameObject* go : roots) ObjectStore::destroyNow(go);
  active().m_roots.clear();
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
  active().m_roots.clear();
  keep().m_roots.clear();
  active().m_name = "Main";
}

static void collect(Transform* t, const TypeInfo* type, bool includeInactive, std::vector<Component*>& out) {
  GameObject* go = t->gameObject();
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
