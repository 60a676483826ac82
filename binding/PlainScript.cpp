/*
 * Runs one Lua script in a state of its own and turns the outcome into an exit status. The state
 * is prepared first, and luaL_openlibs leads because the later steps edit the `package` table it
 * creates. The file is then compiled and called under a message handler, and a failure in either
 * step ends in the same report on stderr. The state is closed last, after the error text that
 * lives in it has been printed.
 */
#include "binding/PlainScript.h"

#include <cstdio>
#include <lua.hpp>

#include "binding/pb/LuaPb.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace korva::binding {

namespace {

// Message handler: the error with the traceback of where it was raised.
int withTraceback(lua_State* L) {
  // Runs before the stack unwinds, so the failing calls are still there to list. An error value
  // without a text form is named by its type: error({}) gives "(error object is a table value)".
  const char* message = lua_tostring(L, 1);
  if (message == nullptr) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1))
      message = lua_tostring(L, -1);
    else
      message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 leaves this handler out of the traceback.
  luaL_traceback(L, L, message, 1);
  return 1;
}

// The native modules as package.preload entries, so `require` finds them as installed modules.
void preloadNativeModules(lua_State* L) {
  static const luaL_Reg kModules[] = {
      {"pb", luaopen_pb},           {"pb.slice", luaopen_pb_slice},     {"pb.buffer", luaopen_pb_buffer},
      {"pb.conv", luaopen_pb_conv}, {"pb.io", luaopen_pb_io},           {"pb.unsafe", luaopen_pb_unsafe},
      {"cjson", luaopen_cjson},     {"cjson.safe", luaopen_cjson_safe},
  };
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  for (const luaL_Reg& m : kModules) {
    // Stores the open function without running it; require calls it on first use.
    lua_pushcfunction(L, m.func);
    lua_setfield(L, -2, m.name);
  }
  lua_pop(L, 2);
}

// Puts the script's folder in front of package.path.
void searchScriptFolder(lua_State* L, const std::string& file) {
  if (file == "-") return;
  const size_t slash = file.rfind('/');
  // "tools/run.lua" gives "tools", "run.lua" gives "." and "/run.lua" keeps the slash itself.
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "path");
  // Copied into the new string before the pop, as the pointer is only good while Lua holds the old
  // value.
  const std::string path = folder + "/?.lua;" + folder + "/?/init.lua;" + luaL_optstring(L, -1, "");
  lua_pop(L, 1);
  lua_pushlstring(L, path.data(), path.size());
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);
}

// The standalone interpreter's `arg`: arg[-1] the interpreter, arg[0] the script, arg[1..] its arguments.
void setArgTable(lua_State* L, const PlainScript& s) {
  lua_createtable(L, static_cast<int>(s.args.size()), 2);
  lua_pushlstring(L, s.interpreter.data(), s.interpreter.size());
  lua_rawseti(L, -2, -1);
  lua_pushlstring(L, s.file.data(), s.file.size());
  lua_rawseti(L, -2, 0);
  for (size_t i = 0; i < s.args.size(); ++i) {
    lua_pushlstring(L, s.args[i].data(), s.args[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  lua_setglobal(L, "arg");
}

}  // namespace

int runPlainScript(const PlainScript& s) {
  lua_State* L = luaL_newstate();
  if (L == nullptr) {
    std::fprintf(stderr, "korva lua: Failed to create the script state: out of memory\n");
    return 1;
  }
  luaL_openlibs(L);
  preloadNativeModules(L);
  searchScriptFolder(L, s.file);
  setArgTable(L, s);

  lua_pushcfunction(L, withTraceback);
  const int handler = lua_gettop(L);
  int status = luaL_loadfile(L, s.file == "-" ? nullptr : s.file.c_str());
  if (status == 0) {
    luaL_checkstack(L, static_cast<int>(s.args.size()) + 1, "too many arguments to the script");
    for (const std::string& a : s.args) lua_pushlstring(L, a.data(), a.size());
    status = lua_pcall(L, static_cast<int>(s.args.size()), 0, handler);
  }
  if (status != 0) {
    const char* message = lua_tostring(L, -1);
    // Puts the script's own output ahead of the error when both streams go to one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "korva lua: %s\n", message != nullptr ? message : "(error without a message)");
  }
  lua_close(L);
  return status == 0 ? 0 : 1;
}

}  // namespace korva::binding
