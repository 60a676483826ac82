// GameObject for scripts: creation, lookup, activity and components (its properties: GameObject::describe).
#include <stdexcept>

#include "binding/Class.h"
#include "binding/engine/EngineStack.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/GameObject.h"

namespace korva::binding {

void wrap_GameObject(State& s) {
  using GO = GameObject;
  beginClass<GO, Object>(s, "GameObject")
      // GameObject.New([name]): a new active object at the root of the scene (owned by the engine).
      .function("New",
                [](std::optional<std::string> name) { return GO::Create(name ? *name : "New Game Object"); })
      .function("Find", [](std::string_view path) { return GO::Find(path); })
      .method<&GO::SetActive>("SetActive")
      .method("GetComponent",
              [](GO* g, ComponentType t) { return t.type ? g->GetComponent(t.type) : nullptr; })
      .method("AddComponent",
              [](GO* g, ComponentType t) {
                // A name that names no type is a mistake of the script: say so where it was made.
                if (!t.type) throw std::runtime_error(g->unknownComponentMessage(t.name));
                return g->addComponent(t.type);
              })
      .method(
          "GetComponentInChildren",
          [](GO* g, ComponentType t, bool inactive) {
            return t.type ? g->GetComponentInChildren(t.type, inactive) : nullptr;
          },
          Defaults{false})
      .method("GetComponentInParent",
              [](GO* g, ComponentType t) { return t.type ? g->GetComponentInParent(t.type) : nullptr; })
      .method("GetComponents",
              [](GO* g, ComponentType t) {
                return t.type ? g->GetComponents(t.type) : std::vector<Component*>{};
              })
      .method(
          "GetComponentsInChildren",
          [](GO* g, ComponentType t, bool inactive) {
            return t.type ? g->GetComponentsInChildren(t.type, inactive) : std::vector<Component*>{};
          },
          Defaults{false})
      // SendMessage(name [, value]): value is nil, a number, a string or an engine object.
      .method("SendMessage", [](GO* g, std::string name, std::optional<Value> value) {
        MessageValue m;
        Value v = value ? *value : Value();
        if (auto* d = std::get_if<double>(&v)) {
          m.kind = MessageValue::Kind::Number;
          m.number = *d;
        } else if (auto* t = std::get_if<std::string>(&v)) {
          m.kind = MessageValue::Kind::String;
          m.text = *t;
        } else if (auto* o = std::get_if<Object*>(&v)) {
          m.kind = MessageValue::Kind::Object;
          m.object = *o;
        }
        g->SendMessage(name, m);
      });
}

}  // namespace korva::binding
