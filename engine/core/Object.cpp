/*
 * Gives each object its instance id and life block, and screens destroy requests before
 * ObjectStore gets them: null, already destroyed and transform targets stop here.
 */
#include "engine/core/Object.h"

#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Transform.h"

namespace korva {

namespace {
// Starts at 1, which leaves 0 free to mean no object, as RectTransform does for a missing parent.
int g_nextInstanceId = 1;
}

Object::Object() : m_instanceId(g_nextInstanceId++), m_life(std::make_shared<ObjectLife>()) {
  m_life->object = this;
}

Object::~Object() {
  // Weak references can outlive the object through the shared block, so they must read empty even
  // when it is deleted without markDestroyed.
  m_life->object = nullptr;
}

void Object::Destroy(Object* obj) {
  if (!obj || obj->isDestroyed()) return;
  if (obj->type() == Transform::staticType() || obj->type()->isA(Transform::staticType())) {
    Log::error("Failed to destroy '" + obj->name() + "': a transform goes only with its game object");
    return;
  }
  ObjectStore::destroyLater(obj);
}

void Object::DestroyImmediate(Object* obj) {
  if (!obj || obj->isDestroyed()) return;
  if (obj->type()->isA(Transform::staticType())) {
    Log::error("Failed to destroy '" + obj->name() + "': a transform goes only with its game object");
    return;
  }
  ObjectStore::destroyNow(obj);
}

}  // namespace korva
