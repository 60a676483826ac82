#pragma once
// Game objects: a transform, ordered components, an active flag and a layer.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace korva {

class Transform;
class Scene;
inline constexpr std::size_t kNoRootIndex = ~std::size_t(0);

struct MessageValue {
  enum class Kind { None, Number, String, Object } kind = Kind::None;
  double number = 0;
  std::string text;
  Object* object = nullptr;
};

class GameObject : public Object {
  KORVA_OBJECT(GameObject, Object)
 public:
  enum class TransformKind { Plain, Rect };
  // Creates an active game object at the root of the active scene.
  static GameObject* Create(std::string name = "New Game Object", TransformKind kind = TransformKind::Plain);
  // Finds an active object by name, or by a path such as "Canvas/Panel" from a root.
  static GameObject* Find(std::string_view nameOrPath);

  Transform* transform() const { return m_transform; }

  template <class T>
  T* AddComponent() {
    if constexpr (std::is_base_of_v<Transform, T>)
      return static_cast<T*>(addComponent(T::staticType()));
    else
      return static_cast<T*>(attach(std::unique_ptr<Component>(makeComponent<T>())));
  }
  // Adds a component of a registered type; nullptr for an unknown or abstract type.
  Component* AddComponent(std::string_view typeName);
  // The error for a type name that names no component type, with the closest registered name.
  std::string unknownComponentMessage(std::string_view typeName) const;
  Component* addComponent(const TypeInfo* type);
  // Attaches a new component made by the caller; Awake / OnEnable follow when the object is active.
  Component* attach(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    return static_cast<T*>(GetComponent(T::staticType()));
  }
  Component* GetComponent(const TypeInfo* type) const;
  // By registered type name; nullptr when the name is unknown or the object has none.
  Component* GetComponent(std::string_view typeName) const;
  std::vector<Component*> GetComponents(const TypeInfo* type) const;
  Component* GetComponentInChildren(const TypeInfo* type, bool includeInactive = false) const;
  std::vector<Component*> GetComponentsInChildren(const TypeInfo* type, bool includeInactive = false) const;
  Component* GetComponentInParent(const TypeInfo* type) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return static_cast<T*>(GetComponentInChildren(T::staticType(), includeInactive));
  }
  template <class T>
  T* GetComponentInParent() const {
    return static_cast<T*>(GetComponentInParent(T::staticType()));
  }
  const std::vector<Component*>& components() const { return m_components; }

  // Activates or deactivates the object (Awake / OnEnable / OnDisable down the hierarchy).
  void SetActive(bool active);
  bool activeSelf() const { return m_activeSelf; }
  bool activeInHierarchy() const { return m_activeInHierarchy; }
  int layer() const { return m_layer; }
  void setLayer(int layer) { m_layer = layer; }
  const std::string& tag() const { return m_tag; }
  void setTag(std::string tag) { m_tag = std::move(tag); }
  Scene* scene() const { return m_scene; }
  // Puts the object and everything below it in the scene; the scene's root list is the caller's to keep.
  void setSceneOfTree(Scene* scene);
  // Where the object sits in its scene's root list, which the scene keeps here so that removing a root
  // takes constant time (kNoRootIndex when it is not a root).
  std::size_t rootSlot() const { return m_rootSlot; }
  void setRootSlot(std::size_t slot) { m_rootSlot = slot; }
  // Recomputes activeInHierarchy from activeSelf and the parent's; true when it changed. Life events are
  // the caller's (Lifecycle::refreshActive walks the tree top-down).
  bool refreshActiveInHierarchy();
  // Takes a component out of the list as it is destroyed (the component's own teardown calls this).
  void removeComponent(Component* c);

  // Calls OnMessage(name, value) on every enabled behaviour of this object.
  void SendMessage(std::string_view name, const MessageValue& value = {});

  template <class D>
  static void describe(D& d) {
    d.property("transform", getter<&GameObject::transform>);
    d.property("activeSelf", getter<&GameObject::activeSelf>);
    d.property("activeInHierarchy", getter<&GameObject::activeInHierarchy>);
    d.property("layer", getter<&GameObject::layer>, setter<&GameObject::setLayer>);
    d.property("tag", getter<&GameObject::tag>, setter<&GameObject::setTag>);
  }

 protected:
  void onDestroyObject() override;

 private:
  GameObject() = default;

  Transform* m_transform = nullptr;
  std::vector<Component*> m_components;
  Scene* m_scene = nullptr;
  std::size_t m_rootSlot = kNoRootIndex;
  std::string m_tag = "Untagged";
  int m_layer = 0;
  bool m_activeSelf = true;
  bool m_activeInHierarchy = true;
};

template <class T>
T* Component::GetComponent() const {
  return m_gameObject ? m_gameObject->GetComponent<T>() : nullptr;
}

}  // namespace korva
