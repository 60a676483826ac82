/*
 * Adds one number to the values the base class injects and passes animation events to the bound
 * script. OnMessage turns the event's payload into a script value, which OnTriggerEvent hands to
 * the module or the instance table.
 */
#include "host/boot/CEffect.h"

#include "engine/scene/Reflection.h"
#include "host/boot/LuaManager.h"
#include "host/boot/ScriptTable.h"

namespace korva::host {

void CEffect::Awake() {
  // Must come before the base step, which copies floatParams into the table. Being appended last,
  // it wins over an earlier floatParams entry of the same name.
  floatParams.push_back({"m_fEndDestroy", m_fEndDestroy});
  CLuaTableBehaviour::Awake();
}

void CEffect::OnTriggerEvent(const binding::Value& event) {
  if (m_IsStatic) {
    // A state that was never made is not made here: the event would find no module anyway.
    if (LuaManager::IsInit())
      LuaManager::GetInstance()->CallFunction(m_strLuaFileName + ".OnTriggerEvent", {event});
    return;
  }
  // A missing handler is ignored here, unlike in calls made through CallFunc, which are strict.
  if (bound())
    scripttable::callMethod(*m_luaTable->state(), *m_luaTable, "OnTriggerEvent", {event},
                            scripttable::Missing::Ignore, m_strLuaFileName);
}

void CEffect::OnMessage(std::string_view name, const MessageValue& value) {
  if (name != "OnTriggerEvent") return;
  switch (value.kind) {
    case MessageValue::Kind::None:
      return OnTriggerEvent(binding::Value());
    case MessageValue::Kind::Number:
      return OnTriggerEvent(binding::Value(value.number));
    case MessageValue::Kind::String:
      return OnTriggerEvent(binding::Value(value.text));
    case MessageValue::Kind::Object:
      return OnTriggerEvent(binding::Value(value.object));
  }
}

void CEffect::registerType() {
  Reflect<CEffect>();
}

}  // namespace korva::host
