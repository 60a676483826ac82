#pragma once
// A script-bound effect: hands its m_fEndDestroy value to the table and forwards the animation event
// "OnTriggerEvent".
#include "host/boot/CLuaTableBehaviour.h"

namespace korva::host {

class CEffect : public CLuaTableBehaviour {
  KORVA_OBJECT(CEffect, CLuaTableBehaviour)
 public:
  // Given to the table as the number "m_fEndDestroy"; only the scripts give it a meaning.
  float m_fEndDestroy = 0;

  // Creation step: appends {"m_fEndDestroy", m_fEndDestroy} to floatParams, then binds as the base does.
  void Awake() override;
  // The animation event: the module's (static) or the table's (instance) function "OnTriggerEvent".
  void OnTriggerEvent(const binding::Value& event);
  // Animation events reach the object as messages; "OnTriggerEvent" is the one handled here.
  void OnMessage(std::string_view name, const MessageValue& value) override;

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.property("m_fEndDestroy", member<&CEffect::m_fEndDestroy>).prefab("m_fEndDestroy");
  }
};

}  // namespace korva::host
