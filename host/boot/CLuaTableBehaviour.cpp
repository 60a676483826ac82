/*
 * Binds a scene object to a script table and relays its life events. Awake loads the module, takes
 * or makes the table, fills it and passes it the scene object; later calls all go through
 * callTable. They share m_luaTable: while it is empty, calls are dropped silently, so a component
 * that could not bind stays inert.
 */
#include "host/boot/CLuaTableBehaviour.h"

#include "engine/scene/Reflection.h"
#include "host/boot/LuaManager.h"
#include "host/boot/ScriptTable.h"

namespace korva::host {

void CLuaTableBehaviour::Awake() {
  if (m_strLuaPathFileName.empty()) return;
  // The short name is what follows the last slash: "UI/Shop/ShopView" gives "ShopView", and a path
  // without a slash is used whole.
  size_t slash = m_strLuaPathFileName.rfind('/');
  m_strLuaFileName =
      slash == std::string::npos ? m_strLuaPathFileName : m_strLuaPathFileName.substr(slash + 1);

  // A component made before boot creates the script host here (and then has no scripts to read).
  LuaManager* manager = LuaManager::GetInstance();
  manager->LuaRequire(m_strLuaPathFileName);
  // The result of require is not used: the module has to leave its table in the globals under the
  // short name, or the component stays unbound.
  std::optional<binding::LuaRef> module = manager->GetLuaTable(m_strLuaFileName);
  binding::State* state = manager->GetLuaState();
  if (!module || !state) return;

  // Static components of one module share its table, so values injected by one overwrite those of
  // another; otherwise "New" supplies the table.
  if (m_IsStatic) {
    m_luaTable = *module;
  } else {
    if (!scripttable::hasFunction(*state, *module, "New")) return;
    std::vector<binding::Value> made =
        scripttable::callMethod(*state, *module, "New", {}, scripttable::Missing::Ignore, m_strLuaFileName);
    if (made.empty() || !std::holds_alternative<binding::LuaRef>(made[0])) return;
    m_luaTable = std::get<binding::LuaRef>(made[0]);
  }
  // Fields are filled after "New" and before "Awake", so only the latter can read them.
  inject(*state);

  if (m_IsStatic)
    manager->CallFunction(m_strLuaFileName + ".Awake", {binding::Value(static_cast<Object*>(gameObject()))});
  else
    scripttable::callMethod(*state, *m_luaTable, "Awake",
                            {binding::Value(static_cast<Object*>(gameObject()))},
                            scripttable::Missing::Ignore, m_strLuaFileName);
}

void CLuaTableBehaviour::inject(binding::State& state) {
  using binding::Value;
  const binding::LuaRef& table = *m_luaTable;
  // In this order, each list in its own; a later entry of the same name overwrites an earlier one.
  for (const Injection& p : gameObjectParams)
    scripttable::setField(state, table, p.name, Value(static_cast<Object*>(p.value.get())));
  // Widening keeps the float's rounding: 0.1f reaches the script as about 0.10000000149, not equal
  // to 0.1.
  for (const FloatObject& p : floatParams)
    scripttable::setField(state, table, p.name, Value(double(p.value)));
  for (const StringObject& p : stringParams) scripttable::setField(state, table, p.name, Value(p.value));
  for (const ArrayStringObject& p : arrayStringParams) {
    std::vector<Value> items(p.value.begin(), p.value.end());
    scripttable::setField(state, table, p.name, Value(scripttable::makeArray(state, items)));
  }
  for (const FloatStringObject& p : arrayFloatParams) {
    std::vector<Value> items;
    items.reserve(p.value.size());
    for (float f : p.value) items.emplace_back(double(f));
    scripttable::setField(state, table, p.name, Value(scripttable::makeArray(state, items)));
  }
}

void CLuaTableBehaviour::Start() {
  CallFunc("Start");
}

void CLuaTableBehaviour::OnDestroy() {
  CallFunc("Destroy");
}

void CLuaTableBehaviour::CallFunc(std::string_view strFuncName) {
  callTable(strFuncName, {}, true);
}

void CLuaTableBehaviour::CallFunc(std::string_view strFuncName, const binding::Value& param) {
  callTable(strFuncName, {param}, true);
}

void CLuaTableBehaviour::callTable(std::string_view strFuncName, const std::vector<binding::Value>& args,
                                   bool strict) {
  if (!bound()) return;
  if (m_IsStatic) {
    // GetInstance would create a manager if none existed, so a late "Destroy" asks first and never
    // starts a new script host.
    if (LuaManager::IsInit())
      LuaManager::GetInstance()->CallFunction(m_strLuaFileName + "." + std::string(strFuncName), args);
    return;
  }
  // The last argument names the call, for example "ShopView:Start".
  scripttable::callMethod(*m_luaTable->state(), *m_luaTable, strFuncName, args,
                          strict ? scripttable::Missing::Error : scripttable::Missing::Ignore,
                          m_strLuaFileName + ":" + std::string(strFuncName));
}

void CLuaTableBehaviour::registerType() {
  Reflect<CLuaTableBehaviour>();
}

}  // namespace korva::host
