// Object for scripts: instance id, Destroy, DestroyImmediate and Instantiate (its name: Object::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Transform.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"

namespace korva::binding {

namespace {
// Object.Instantiate(original [, parent [, worldPositionStays]]): a prefab builds its tree, a game object
// or component clones its tree; the result is the new game object or the clone's matching component.
Object* instantiate(Object* original, std::optional<Transform*> parent,
                    std::optional<bool> worldPositionStays) {
  // Most often a GetAsset that found nothing: say so rather than describe what nil is not.
  if (!original)
    throw std::invalid_argument(
        "Failed to instantiate: the original is nil (did the asset lookup that gave it find nothing?)");
  Transform* p = parent.value_or(nullptr);
  bool keep = worldPositionStays.value_or(false);
  if (auto* prefab = objectCast<Prefab>(original)) return Instantiate(*prefab, p, keep);
  if (auto* go = objectCast<GameObject>(original)) return Instantiate(go, p, keep);
  if (auto* c = objectCast<Component>(original)) return InstantiateComponent(c, p, keep);
  throw std::invalid_argument(
      "Failed to instantiate: the original is not a prefab, game object or component");
}
}  // namespace

void wrap_Object(State& s) {
  beginClass<Object>(s, "Object")
      .method<&Object::GetInstanceID>("GetInstanceID")
      .function<&Object::Destroy>("Destroy")
      .function<&Object::DestroyImmediate>("DestroyImmediate")
      .function("Instantiate", &instantiate);
}

}  // namespace korva::binding
