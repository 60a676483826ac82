// Transform for scripts: hierarchy and conversion methods (its properties: Transform::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Transform.h"

namespace korva::binding {

// Exposes Transform to scripts as a class derived from Component. Each entry ties a script name to
// a member function and is chained on the object beginClass returns. SetParent alone carries
// Defaults{true}, which fills in its last argument when a script leaves it out.
void wrap_Transform(State& s) {
  beginClass<Transform, Component>(s, "Transform")
      .method("SetParent", &Transform::SetParent, Defaults{true})
      .method<&Transform::GetChild>("GetChild")
      .method<&Transform::GetSiblingIndex>("GetSiblingIndex")
      .method<&Transform::SetSiblingIndex>("SetSiblingIndex")
      .method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
      .method<&Transform::SetAsLastSibling>("SetAsLastSibling")
      .method<&Transform::Find>("Find")
      .method<&Transform::IsChildOf>("IsChildOf")
      .method<&Transform::TransformPoint>("TransformPoint")
      .method<&Transform::InverseTransformPoint>("InverseTransformPoint")
      .method<&Transform::TransformDirection>("TransformDirection")
      .method<&Transform::Translate>("Translate");
}

}  // namespace korva::binding
