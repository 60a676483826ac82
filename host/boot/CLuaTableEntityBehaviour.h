#pragma once
// A script-bound behaviour that also forwards the physics step's collision and trigger events to its table.
#include "host/boot/CLuaTableBehaviour.h"

namespace korva::host {

class CLuaTableEntityBehaviour : public CLuaTableBehaviour {
  KORVA_OBJECT(CLuaTableEntityBehaviour, CLuaTableBehaviour)
 public:
  // Each handler calls the table function of its name with the event data, when m_IsTrigger is set.
  void OnCollisionEnter(const Collision& collision) override;
  void OnCollisionExit(const Collision& collision) override;
  void OnCollisionStay(const Collision& collision) override;
  void OnTriggerEnter(Component* other) override;
  void OnTriggerStay(Component* other) override;
  void OnTriggerExit(Component* other) override;

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.prefabField("m_IsTrigger", member<&CLuaTableEntityBehaviour::m_IsTrigger>);
  }

 protected:
  bool m_IsTrigger = false;

 private:
  void collision(std::string_view name, const Collision& collision);
  void trigger(std::string_view name, Component* other);
};

}  // namespace korva::host
