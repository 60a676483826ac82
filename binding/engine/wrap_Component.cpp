// Component for scripts: its game object, transform, name and component lookups.
#include "binding/Class.h"
#include "binding/engine/EngineStack.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/GameObject.h"

namespace korva::binding {

// Registers Component on top of Object; gameObject and transform have no setter, and GetComponent
// is answered by the game object that carries the component.
void wrap_Component(State& s) {
  beginClass<Component, Object>(s, "Component")
      .property<&Component::gameObject>("gameObject")
      .property<&Component::transform>("transform")
      .property(
          "name", [](Component* c) { return c->name(); },
          [](Component* c, std::string n) { c->setName(std::move(n)); })
      .method("GetComponent", [](Component* c, ComponentType t) -> Component* {
        // A null type or a component without a game object gives null before GetComponent is
        // reached.
        return t.type && c->gameObject() ? c->gameObject()->GetComponent(t.type) : nullptr;
      });
}

}  // namespace korva::binding
