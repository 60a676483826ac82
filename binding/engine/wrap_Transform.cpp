// Transform for scripts: position, rotation and scale, local and world, and the hierarchy.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Transform.h"

namespace korva::binding {

// Registers Transform as a Component subclass, mapping script names onto the engine's accessors
// and methods and keeping no state of its own. Entries with two accessors can be assigned, while
// childCount, root and lossyScale have a getter alone. Local and world values are separate
// properties, each going to its own engine accessor.
void wrap_Transform(State& s) {
  // C++ default arguments are not part of a function's type, so a member pointer to SetParent
  // loses them and Defaults{true} supplies the trailing argument when a script omits it. Assigning
  // parent takes another way: its lambda calls SetParent(p) and relies on the default in the C++
  // declaration.
  beginClass<Transform, Component>(s, "Transform")
      .property("parent", &Transform::parent, [](Transform* t, Transform* p) { t->SetParent(p); })
      .method("SetParent", &Transform::SetParent, Defaults{true})
      .property<&Transform::childCount>("childCount")
      .method<&Transform::GetChild>("GetChild")
      .method<&Transform::GetSiblingIndex>("GetSiblingIndex")
      .method<&Transform::SetSiblingIndex>("SetSiblingIndex")
      .method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
      .method<&Transform::SetAsLastSibling>("SetAsLastSibling")
      .method<&Transform::Find>("Find")
      .property<&Transform::root>("root")
      .method<&Transform::IsChildOf>("IsChildOf")
      .property<&Transform::localPosition, &Transform::setLocalPosition>("localPosition")
      .property<&Transform::localRotation, &Transform::setLocalRotation>("localRotation")
      .property<&Transform::localScale, &Transform::setLocalScale>("localScale")
      .property<&Transform::localEulerAngles, &Transform::setLocalEulerAngles>("localEulerAngles")
      .property<&Transform::position, &Transform::setPosition>("position")
      .property<&Transform::rotation, &Transform::setRotation>("rotation")
      .property<&Transform::eulerAngles, &Transform::setEulerAngles>("eulerAngles")
      .property<&Transform::lossyScale>("lossyScale")
      .method<&Transform::TransformPoint>("TransformPoint")
      .method<&Transform::InverseTransformPoint>("InverseTransformPoint")
      .method<&Transform::TransformDirection>("TransformDirection")
      .method<&Transform::Translate>("Translate");
}

}  // namespace korva::binding
