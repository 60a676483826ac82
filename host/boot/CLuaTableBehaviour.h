#pragma once
// The component that binds a script module to a scene object: it obtains the table standing for the
// object, fills editor-set values into it and calls its functions at the object's life events.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/State.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace korva::host {

// Editor-set values that the creation step puts into the table, each under its name.
struct Injection {
  std::string name;
  Ref<GameObject> value;

  template <class D>
  static void describe(D& d) {
    d.record("Injection");
    d.prefabField("name", member<&Injection::name>);
    d.prefabField("value", member<&Injection::value>);
  }
};
struct FloatObject {
  std::string name;
  float value = 0;

  template <class D>
  static void describe(D& d) {
    d.record("FloatObject");
    d.prefabField("name", member<&FloatObject::name>);
    d.prefabField("value", member<&FloatObject::value>);
  }
};
struct StringObject {
  std::string name;
  std::string value;

  template <class D>
  static void describe(D& d) {
    d.record("StringObject");
    d.prefabField("name", member<&StringObject::name>);
    d.prefabField("value", member<&StringObject::value>);
  }
};
struct ArrayStringObject {
  std::string name;
  std::vector<std::string> value;

  template <class D>
  static void describe(D& d) {
    d.record("ArrayStringObject");
    d.prefabField("name", member<&ArrayStringObject::name>);
    d.prefabField("value", member<&ArrayStringObject::value>);
  }
};
struct FloatStringObject {
  std::string name;
  std::vector<float> value;

  template <class D>
  static void describe(D& d) {
    d.record("FloatStringObject");
    d.prefabField("name", member<&FloatStringObject::name>);
    d.prefabField("value", member<&FloatStringObject::value>);
  }
};

class CLuaTableBehaviour : public Behaviour {
  KORVA_OBJECT(CLuaTableBehaviour, Behaviour)
 public:
  std::vector<Injection> gameObjectParams;
  std::vector<FloatObject> floatParams;
  std::vector<StringObject> stringParams;
  std::vector<ArrayStringObject> arrayStringParams;
  std::vector<FloatStringObject> arrayFloatParams;

  // Creation step: requires the module, binds its table (static) or a new instance (by "New"), injects
  // the editor-set values and calls "Awake" with the scene object.
  void Awake() override;
  // Start step: calls "Start".
  void Start() override;
  // Destruction step: calls "Destroy"; the table itself is not released.
  void OnDestroy() override;

  // The bound table; empty when unbound.
  const std::optional<binding::LuaRef>& GetLuaTable() const { return m_luaTable; }
  // Calls the table function strFuncName without a value (nothing when unbound or missing).
  void CallFunc(std::string_view strFuncName);
  // Calls the table function strFuncName with param.
  void CallFunc(std::string_view strFuncName, const binding::Value& param);

  // The module path and mode (editor-set fields).
  const std::string& luaPathFileName() const { return m_strLuaPathFileName; }
  bool isStatic() const { return m_IsStatic; }
  // The module's name, set by the creation step.
  const std::string& luaFileName() const { return m_strLuaFileName; }

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  // The injection lists cross to scripts as arrays of {name = ..., value = ...} tables
  // (wrap_CLuaTableBehaviour).
  template <class D>
  static void describe(D& d) {
    using T = CLuaTableBehaviour;
    d.property("gameObjectParams", member<&T::gameObjectParams>).prefab("gameObjectParams");
    d.property("floatParams", member<&T::floatParams>).prefab("floatParams");
    d.property("stringParams", member<&T::stringParams>).prefab("stringParams");
    d.property("arrayStringParams", member<&T::arrayStringParams>).prefab("arrayStringParams");
    d.property("arrayFloatParams", member<&T::arrayFloatParams>).prefab("arrayFloatParams");
    d.prefabField("m_strLuaPathFileName", member<&T::m_strLuaPathFileName>);
    d.prefabField("m_IsStatic", member<&T::m_IsStatic>);
  }

 protected:
  // True while a table is bound and its script state is open.
  bool bound() const { return m_luaTable && m_luaTable->valid(); }
  // The table-call rule: static mode calls the module's function by dotted name with args; instance mode
  // calls the table's function as a method (a non-function there is an error only when `strict`).
  void callTable(std::string_view strFuncName, const std::vector<binding::Value>& args, bool strict);

  std::string m_strLuaPathFileName;
  bool m_IsStatic = false;
  std::string m_strLuaFileName;
  std::optional<binding::LuaRef> m_luaTable;

 private:
  void inject(binding::State& state);
};

}  // namespace korva::host
