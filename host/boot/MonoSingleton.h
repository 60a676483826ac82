#pragma once
// Base of components that exist once per process: the first registered, found or created instance.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace korva::host {

// T derives from MonoSingleton<T> and names itself with `static constexpr std::string_view kTypeName`.
template <class T>
class MonoSingleton : public Behaviour {
 public:
  // The runtime type of the base, named "MonoSingleton_" followed by T's name.
  static const TypeInfo* staticType() {
    static const std::string name = "MonoSingleton_" + std::string(T::kTypeName);
    static const TypeInfo info{name, Behaviour::staticType()};
    return &info;
  }
  const TypeInfo* type() const override { return staticType(); }

  // The registered instance; empty until set, and again once it is destroyed.
  static inline Ref<T> m_Instance;

  // The instance: the registered one, else the first found in the loaded scenes, else a new one on a new
  // object "Singleton of <type>" (whose Init is then called). Never null.
  static T* instance();

  // Does nothing.
  void Create() {}
  // Called once on an instance that instance() created; does nothing unless a derived class overrides it.
  virtual void Init() {}

 protected:
  // Creation step: the first component of T to be created registers itself.
  void Awake() override {
    if (!m_Instance) m_Instance = static_cast<T*>(this);
  }
  void OnApplicationQuit() override { m_Instance = nullptr; }
};

template <class T>
T* MonoSingleton<T>::instance() {
  if (T* live = m_Instance.get()) return live;
  std::vector<Component*> found = SceneManager::FindObjectsOfType(T::staticType());
  if (!found.empty()) {
    m_Instance = static_cast<T*>(found.front());
    return m_Instance.get();
  }
  if (!ComponentRegistry::find(T::staticType()->name)) ComponentRegistry::add<T>();
  GameObject* go = GameObject::Create("Singleton of " + std::string(T::staticType()->name));
  T* created = go->template AddComponent<T>();
  m_Instance = created;
  created->Init();
  return created;
}

}  // namespace korva::host
