/*
 * Forwards physics events to the script table under the handler's own name. Collisions go through
 * collision(), which builds a script value from the contact data, and triggers through trigger(),
 * which passes the other component. Both end in the base's CallFunc.
 */
#include "host/boot/CLuaTableEntityBehaviour.h"

#include "engine/physics/Collision.h"
#include "engine/scene/Reflection.h"
#include "host/boot/ScriptTable.h"

namespace korva::host {

void CLuaTableEntityBehaviour::OnCollisionEnter(const Collision& c) {
  collision("OnCollisionEnter", c);
}
void CLuaTableEntityBehaviour::OnCollisionExit(const Collision& c) {
  collision("OnCollisionExit", c);
}
void CLuaTableEntityBehaviour::OnCollisionStay(const Collision& c) {
  collision("OnCollisionStay", c);
}
void CLuaTableEntityBehaviour::OnTriggerEnter(Component* other) {
  trigger("OnTriggerEnter", other);
}
void CLuaTableEntityBehaviour::OnTriggerStay(Component* other) {
  trigger("OnTriggerStay", other);
}
void CLuaTableEntityBehaviour::OnTriggerExit(Component* other) {
  trigger("OnTriggerExit", other);
}

void CLuaTableEntityBehaviour::collision(std::string_view name, const Collision& c) {
  // Despite its name, m_IsTrigger gates collisions too. The bound() check has to come first
  // because building the collision value dereferences m_luaTable for its state.
  if (!m_IsTrigger || !bound()) return;
  CallFunc(name, binding::Value(scripttable::makeCollision(*m_luaTable->state(), c)));
}

void CLuaTableEntityBehaviour::trigger(std::string_view name, Component* other) {
  // No bound() check is needed, since wrapping the pointer uses no script state and CallFunc
  // checks before calling.
  if (!m_IsTrigger) return;
  CallFunc(name, binding::Value(static_cast<Object*>(other)));
}

void CLuaTableEntityBehaviour::registerType() {
  Reflect<CLuaTableEntityBehaviour>();
}

}  // namespace korva::host
