#pragma once
// Instantiate: builds a prefab's object tree, or clones a live one, then wakes it.
//
// Every object of the new tree is built first (components added, fields set, references resolved);
// only then do Awake and OnEnable run, for the active objects, in tree order (depth first).
#include <type_traits>

#include "engine/core/GameObject.h"

namespace korva {

class Prefab;

// Builds the prefab's tree under parent (at the active scene's root when null) and returns its root.
// With worldPositionStays the root's transform values are taken as world values. Throws LoadError when an
// asset reference cannot be resolved (nothing is left behind then), std::invalid_argument for a destroyed
// parent.
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr, bool worldPositionStays = false);
// Clones a live object and its children: every serialised field is copied; references to objects inside
// the cloned tree point to their clones, references outside it stay. The root is named "<name>(Clone)";
// without a parent it keeps the original's world position. Throws std::invalid_argument for a null or
// destroyed original or parent, and LoadError for a component type that is not registered.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
// Clones the component's game object as above and returns the clone's matching component.
Component* InstantiateComponent(Component* original, Transform* parent = nullptr,
                                bool worldPositionStays = false);
// Typed form of InstantiateComponent.
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(T* original, Transform* parent = nullptr,
                                                        bool worldPositionStays = false) {
  return static_cast<T*>(InstantiateComponent(original, parent, worldPositionStays));
}

}  // namespace korva
