// Component for scripts: component lookups (its properties: Component::describe).
#include "binding/Class.h"
#include "binding/engine/EngineStack.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/GameObject.h"

namespace korva::binding {

void wrap_Component(State& s) {
  beginClass<Component, Object>(s, "Component")
      .method("GetComponent", [](Component* c, ComponentType t) -> Component* {
        return t.type && c->gameObject() ? c->gameObject()->GetComponent(t.type) : nullptr;
      });
}

}  // namespace korva::binding
