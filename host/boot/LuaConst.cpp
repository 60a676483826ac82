/*
 * Builds the script folder paths once and hands out references to them. The three getters share
 * one static Values, so whichever runs first reads the persistent data path for all of them.
 */
#include "host/boot/LuaConst.h"

#include "engine/core/Application.h"

namespace korva::host {

namespace {
struct Values {
  std::string osDir = "Android";
  std::string luaResDir;
  std::string zbsDir;
  // osDir already has its value when this body runs; zbsDir extends luaResDir, so it comes second.
  Values() {
    luaResDir = Application::persistentDataPath() + "/" + osDir + "/Lua";
    zbsDir = luaResDir + "/mobdebug/";
  }
};
const Values& values() {
  static const Values v;
  return v;
}
}  // namespace

const std::string& LuaConst::osDir() {
  return values().osDir;
}
const std::string& LuaConst::luaResDir() {
  return values().luaResDir;
}
const std::string& LuaConst::zbsDir() {
  return values().zbsDir;
}

}  // namespace korva::host
