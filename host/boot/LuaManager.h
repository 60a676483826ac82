#pragma once
// Owner of the one script state: creates it with its native modules and host classes, and is the way
// host code calls into scripts.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/State.h"

namespace korva::host {

class LuaManager {
 public:
  // The one manager; the first call creates it and initialises the script state.
  static LuaManager* GetInstance();
  // True once the manager exists.
  static bool IsInit() { return instance != nullptr; }
  // The script state; nullptr after Close.
  binding::State* GetLuaState() const { return lua.get(); }
  // Loads and runs a script file once through the script loader.
  void DoFile(std::string_view filename);
  // Lua require of a module.
  void LuaRequire(std::string_view filename);
  // The table at a dotted path from the global table; empty (and logged) when missing.
  std::optional<binding::LuaRef> GetLuaTable(std::string_view fullPath);
  // Calls the function at a dotted path; empty (and logged) when it does not exist. Script errors throw.
  std::optional<std::vector<binding::Value>> CallFunction(std::string_view funcName,
                                                          const std::vector<binding::Value>& args = {});
  // One full garbage collection.
  void LuaGC();
  // Disposes the script state; the manager stays.
  void Close();

  // Drops the manager and its state (tests, engine reset).
  static void resetForTests();
  // The memory limit of the script state made next (bytes; 0: no limit); unset, the binding layer's default.
  static void setScriptMemoryLimit(std::optional<std::size_t> bytes) { scriptMemoryLimit = bytes; }

 private:
  LuaManager() = default;
  void Initialization();
  void OpenLibs();
  void OpenCJson();
  void InitLuaPath() {}

  static inline std::unique_ptr<LuaManager> instance;
  static inline std::optional<std::size_t> scriptMemoryLimit;
  std::unique_ptr<binding::State> lua;
};

}  // namespace korva::host
