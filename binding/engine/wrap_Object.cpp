// Object for scripts: name, instance id, Destroy and DestroyImmediate.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"

namespace korva::binding {

void wrap_Object(State& s) {
  beginClass<Object>(s, "Object")
      .property(
          "name", [](Object* o) { return o->name(); },
          [](Object* o, std::string n) { o->setName(std::move(n)); })
      .method<&Object::GetInstanceID>("GetInstanceID")
      .function<&Object::Destroy>("Destroy")
      .function<&Object::DestroyImmediate>("DestroyImmediate");
}

}  // namespace korva::binding
