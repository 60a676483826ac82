#include "engine/core/Camera.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"

namespace korva {

// Every engine component type that scripts and prefab files may name. One line per type.
void registerEngineTypes() {
  ComponentRegistry::addAbstract(Component::staticType());
  ComponentRegistry::addAbstract(Behaviour::staticType());
  ComponentRegistry::add<Transform>();
  ComponentRegistry::add<RectTransform>();
  ComponentRegistry::add<Camera>();
}

}  // namespace korva
