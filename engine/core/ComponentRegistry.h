#pragma once
// Component types by name, so scripts and prefab files can add components by type name. The engine's
// own types are registered on first use by registerEngineTypes(), which the engine's top module defines
// (engine/frame/EngineTypes.cpp): the core names no type above it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace korva {

class Component;

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  // Registers a component type under its TypeInfo name.
  template <class T>
  static void add() {
    add(T::staticType(), [] { return std::unique_ptr<Component>(makeComponent<T>()); });
  }
  static void add(const TypeInfo* type, Factory factory);
  // Registers a type with no factory (abstract bases that GetComponent may still name).
  static void addAbstract(const TypeInfo* type);
  static const TypeInfo* find(std::string_view name);
  // The registered type name closest to a mistyped one ("Imgae" gives "Image"), or empty when none is close.
  static std::string closestName(std::string_view name);
  static std::unique_ptr<Component> create(const TypeInfo* type);
};

}  // namespace korva
