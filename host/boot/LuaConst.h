#pragma once
// Settings the script state is created with; fixed the first time they are read.
#include <string>

namespace korva::host {

struct LuaConst {
  // Folder name of the platform's scripts.
  static const std::string& osDir();
  // "<persistent data folder>/<osDir>/Lua": a search folder that only words the not-found error.
  static const std::string& luaResDir();
  // luaResDir + "/mobdebug/".
  static const std::string& zbsDir();
  static constexpr bool openLuaSocket = false;
  static constexpr bool openLuaDebugger = false;
};

}  // namespace korva::host
