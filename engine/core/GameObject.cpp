/*
 * Builds game objects, finds them and their components, and takes them apart. Create gives an
 * object its transform as component 0 and makes it a scene root; further components come in
 * through addComponent and attach, which keep raw pointers in m_components while ObjectStore takes
 * ownership. Active state is the object's own flag plus a cached result for the hierarchy,
 * refreshed through Lifecycle when the flag changes. Downward searches walk the transform tree,
 * parents before children. onDestroyObject takes the tree down from the children up, each object's
 * transform last.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Guard.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace korva {

GameObject* GameObject::Create(std::string name, TransformKind kind) {
  // Made here, the one place that may: every game object comes from Create.
  std::unique_ptr<GameObject> owned(new GameObject());
  GameObject* go = owned.get();
  ObjectStore::adopt(std::move(owned));
  go->setName(std::move(name));
  const TypeInfo* t = kind == TransformKind::Rect ? ComponentRegistry::find("RectTransform") : nullptr;
  // Falls back to the plain transform when no rect transform is registered, so the object still
  // gets one.
  if (!t) t = Transform::staticType();
  auto c = ComponentRegistry::create(t);
  auto* tr = static_cast<Transform*>(c.get());
  tr->m_gameObject = go;
  go->m_transform = tr;
  // The transform must be the first entry: addComponent replaces it by writing to index 0.
  go->m_components.push_back(tr);
  ObjectStore::adopt(std::move(c));
  Scene& scene = SceneManager::activeScene();
  scene.addRoot(go);
  go->m_scene = &scene;
  return go;
}

// Depth first, testing the object before its children. An inactive object ends the search of its
// whole branch, so nothing below it can be found.
static GameObject* findByName(Transform* t, std::string_view name) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return nullptr;
  if (go->name() == name) return go;
  for (Transform* child : t->children())
    if (GameObject* hit = findByName(child, name)) return hit;
  return nullptr;
}

// Searches the active scene before the one kept across loads. A plain name matches at any depth,
// while a path must start at a root: "A/B/C" looks for a root named A and asks its transform for
// "B/C". A path's target must itself be active in the hierarchy, and when it is not, the search
// goes on with the next root.
GameObject* GameObject::Find(std::string_view nameOrPath) {
  Scene* scenes[] = {&SceneManager::activeScene(), &SceneManager::dontDestroyScene()};
  size_t slash = nameOrPath.find('/');
  for (Scene* scene : scenes) {
    for (GameObject* root : scene->roots()) {
      if (slash == std::string_view::npos) {
        if (GameObject* hit = findByName(root->transform(), nameOrPath)) return hit;
        continue;
      }
      std::string_view first = nameOrPath.substr(0, slash);
      if (root->name() != first || !root->activeInHierarchy()) continue;
      Transform* t = root->transform()->Find(nameOrPath.substr(slash + 1));
      if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
  }
  return nullptr;
}

std::string GameObject::unknownComponentMessage(std::string_view typeName) const {
  std::string closest = ComponentRegistry::closestName(typeName);
  return "Failed to add component '" + std::string(typeName) + "' to '" + name() +
         "': no component type has that name" + (closest.empty() ? "" : " (did you mean " + closest + "?)");
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const TypeInfo* t = ComponentRegistry::find(typeName);
  if (!t) {
    Log::error(unknownComponentMessage(typeName));
    return nullptr;
  }
  return addComponent(t);
}

// Returns nullptr on a destroyed object or when the type can't be created. For a transform type
// the result may be the existing transform: asking for Transform on an object with a RectTransform
// returns the RectTransform, while the opposite request swaps the plain one out. The swap destroys
// the old transform, so pointers to it must be fetched again.
Component* GameObject::addComponent(const TypeInfo* type) {
  if (isDestroyed()) return nullptr;
  if (type->isA(Transform::staticType())) {
    // An object has one transform; asking for a more derived kind (a rect transform) replaces it.
    if (m_transform->type() == type || !type->isA(m_transform->type())) return m_transform;
    auto c = ComponentRegistry::create(type);
    if (!c) return nullptr;
    auto* tr = static_cast<Transform*>(c.get());
    Transform* old = m_transform;
    tr->m_gameObject = this;
    // The new transform takes over while the old one is still whole; only then is the old one cut
    // off from this object and destroyed.
    tr->takePlaceOf(*old);
    old->m_gameObject = nullptr;
    m_components[0] = tr;
    m_transform = tr;
    ObjectStore::adopt(std::move(c));
    ObjectStore::destroyNow(old);
    return tr;
  }
  auto c = ComponentRegistry::create(type);
  if (!c) {
    Log::error("Failed to add component '" + std::string(type->name) + "' to '" + name() +
               "': the type is not registered or abstract");
    return nullptr;
  }
  return attach(std::move(c));
}

// Takes ownership of c, which must not be null; on a destroyed object c is freed and nullptr
// returned. The rect transform is put in place first, so the component never sits on an object
// lacking the one it requires. Linking and adoption come before Lifecycle::attached, so the
// behaviour already has its object when its life begins.
Component* GameObject::attach(std::unique_ptr<Component> c) {
  if (isDestroyed()) return nullptr;
  Component* raw = c.get();
  if (raw->requiresRectTransform() && !m_transform->type()->isA(RectTransform::staticType()))
    addComponent(RectTransform::staticType());
  raw->m_gameObject = this;
  m_components.push_back(raw);
  ObjectStore::adopt(std::move(c));
  if (auto* b = objectCast<Behaviour>(raw)) Lifecycle::attached(b);
  // The component may have been destroyed during Lifecycle::attached, so the caller gets nullptr
  // instead of a dead component.
  return raw->isDestroyed() ? nullptr : raw;
}

// Matches derived types too, so asking for Behaviour finds a Camera. With several matches the one
// earliest in the list wins.
Component* GameObject::GetComponent(const TypeInfo* type) const {
  for (Component* c : m_components)
    if (c->type()->isA(type) && !c->isDestroyed()) return c;
  return nullptr;
}

// An unknown name gives nullptr without a log entry, unlike AddComponent.
Component* GameObject::GetComponent(std::string_view typeName) const {
  const TypeInfo* t = ComponentRegistry::find(typeName);
  return t ? GetComponent(t) : nullptr;
}

std::vector<Component*> GameObject::GetComponents(const TypeInfo* type) const {
  std::vector<Component*> out;
  for (Component* c : m_components)
    if (c->type()->isA(type) && !c->isDestroyed()) out.push_back(c);
  return out;
}

// Appends matches from go itself, then from its children in order. Without includeInactive an
// inactive object cuts off its whole branch, even when it is the starting one. With firstOnly, out
// must be empty at the start, since a non-empty out is what stops the recursion.
static void collectInChildren(const GameObject* go, const TypeInfo* type, bool includeInactive,
                              bool firstOnly, std::vector<Component*>& out) {
  if (!includeInactive && !go->activeInHierarchy()) return;
  for (Component* c : go->components())
    if (c->type()->isA(type) && !c->isDestroyed()) {
      out.push_back(c);
      if (firstOnly) return;
    }
  for (Transform* child : go->transform()->children()) {
    collectInChildren(child->gameObject(), type, includeInactive, firstOnly, out);
    if (firstOnly && !out.empty()) return;
  }
}

Component* GameObject::GetComponentInChildren(const TypeInfo* type, bool includeInactive) const {
  std::vector<Component*> out;
  collectInChildren(this, type, includeInactive, true, out);
  return out.empty() ? nullptr : out.front();
}

std::vector<Component*> GameObject::GetComponentsInChildren(const TypeInfo* type,
                                                            bool includeInactive) const {
  std::vector<Component*> out;
  collectInChildren(this, type, includeInactive, false, out);
  return out;
}

// Starts at this object, then climbs to the root. Inactive objects are searched as well.
Component* GameObject::GetComponentInParent(const TypeInfo* type) const {
  for (Transform* t = m_transform; t; t = t->parent())
    if (Component* c = t->gameObject()->GetComponent(type)) return c;
  return nullptr;
}

void GameObject::SetActive(bool active) {
  if (m_activeSelf == active || isDestroyed()) return;
  // The flag must change before the refresh, which works from it. Under an inactive parent the
  // flag changes but the object stays inactive in the hierarchy.
  m_activeSelf = active;
  Lifecycle::refreshActive(this);
}

void GameObject::setSceneOfTree(Scene* scene) {
  m_scene = scene;
  for (Transform* child : m_transform->children()) child->gameObject()->setSceneOfTree(scene);
}

// Recomputes the cached state and returns whether it changed. It reads the parent's cached value,
// so parents must be refreshed before their children: an object with its own flag on under an
// inactive parent comes out inactive.
bool GameObject::refreshActiveInHierarchy() {
  Transform* parent = m_transform->parent();
  bool now = m_activeSelf && (!parent || parent->gameObject()->activeInHierarchy());
  if (now == m_activeInHierarchy) return false;
  m_activeInHierarchy = now;
  return true;
}

void GameObject::SendMessage(std::string_view message, const MessageValue& value) {
  // Iterates over a copy because a handler may add or remove components, which would invalidate
  // iterators into m_components. Components added meanwhile do not get this message.
  std::vector<Component*> comps = m_components;
  for (Component* c : comps) {
    auto* b = objectCast<Behaviour>(c);
    if (b && !b->isDestroyed() && b->isActiveAndEnabled())
      invokeGuarded([&] { b->OnMessage(message, value); });
  }
}

// Only unlinks the component, without destroying it; one that is not in the list is ignored.
void GameObject::removeComponent(Component* c) {
  auto it = std::find(m_components.begin(), m_components.end(), c);
  if (it != m_components.end()) m_components.erase(it);
}

void GameObject::onDestroyObject() {
  // Disable the whole tree first, then destroy children before their parent's components.
  if (m_activeInHierarchy) {
    // The flag is written directly because SetActive does nothing on an object already marked
    // destroyed.
    m_activeSelf = false;
    Lifecycle::refreshActive(this);
  }
  // Released in one step: each child erasing itself from the front of the list made this quadratic.
  std::vector<Transform*> children = m_transform->releaseChildren();
  for (Transform* child : children) ObjectStore::destroyNow(child->gameObject());
  // A reversed copy, so destruction can change m_components during the loop: [transform, A, B]
  // destroys B, then A. The transform is skipped, as the steps below still need it to leave the
  // parent.
  std::vector<Component*> comps(m_components.rbegin(), m_components.rend());
  for (Component* c : comps)
    if (c != m_transform) ObjectStore::destroyNow(c);
  // A child is unlinked from its parent, a root from its scene's root list; an object has one link
  // or the other.
  if (m_transform->parent()) {
    m_transform->leaveParent();
  } else if (m_scene) {
    m_scene->removeRoot(this);
  }
  m_scene = nullptr;
  ObjectStore::destroyNow(m_transform);
  m_components.clear();
}

}  // namespace korva
