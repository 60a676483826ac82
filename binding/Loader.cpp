// require, dofile and loadfile over the host's script loader.
#include "binding/Loader.h"

#include <string>

#include "binding/Handle.h"

namespace korva::binding {

namespace {

// Gives "scripts; mods" for two folders and "none" for an empty list, so the message never ends in
// an empty pair of brackets.
std::string folderList(const State& s) {
  std::string out;
  for (auto& f : s.searchFolders()) {
    if (!out.empty()) out += "; ";
    out += f;
  }
  return out.empty() ? "none" : out;
}

// package.loaders[2]: returns the compiled module, or the lines for require's not-found message.
int searcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  int n = detail::catchExcept(L, "require", 1, [&] {
    State& s = State::from(L);
    // The module name "ui.menu" is looked up as the path "ui/menu", while error messages keep the
    // name as the script wrote it.
    std::string path(name);
    for (char& c : path)
      if (c == '.') c = '/';
    std::optional<std::string> bytes;
    if (s.loader()) bytes = s.loader()(path);
    if (!bytes) {
      // A string result tells require that this searcher found nothing, and require adds it to its
      // own message. A script that exists but does not compile takes the error path below instead.
      std::string lines;
      if (s.missingScriptText()) {
        lines = "\n\t" + s.missingScriptText()(path);
        lua_pushlstring(L, lines.data(), lines.size());
        return 1;
      }
      for (auto& f : s.searchFolders()) lines += "\n\tno file '" + f + "/" + path + ".lua'";
      if (lines.empty()) lines = "\n\tno script '" + path + "' from the script loader (no search folders)";
      lua_pushlstring(L, lines.data(), lines.size());
      return 1;
    }
    if (!loadScript(s, L, path, kRequire)) {
      lua_pushfstring(L, msg::kModuleCompile, name, lua_tostring(L, -1));
      return -1;
    }
    return 1;
  });
  // Raised only after catchExcept has returned, because lua_error may leave by longjmp and skip
  // the destructors of the strings used in the lambda.
  if (n < 0) return lua_error(L);
  return n;
}

// dofile(name): runs the script read through the loader and returns its results.
int doFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  // Drops surplus arguments so that the results start at index 2: three results leave the top at
  // 4, and 3 is returned.
  lua_settop(L, 1);
  int n = detail::catchExcept(L, "dofile", 1,
                              [&] { return loadScript(State::from(L), L, name, kDoFile) ? 1 : -1; });
  if (n < 0) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// loadfile(name): the compiled chunk, or nil and the message.
int loadFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  int n = detail::catchExcept(L, "loadfile", 1,
                              [&] { return loadScript(State::from(L), L, name, kDoFile) ? 1 : -1; });
  if (n < 0) {
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
  }
  return 1;
}

}  // namespace

bool loadScript(State& state, lua_State* L, std::string_view name, ScriptKind kind) {
  std::string file(name);
  std::optional<std::string> bytes;
  if (state.loader()) bytes = state.loader()(file);
  // An empty optional means there is no such script. An empty string is a script of zero bytes,
  // which compiles to a chunk that does nothing.
  if (!bytes) {
    if (state.missingScriptText())
      lua_pushfstring(L, msg::kScriptMissing, file.c_str(), state.missingScriptText()(file).c_str());
    else
      lua_pushfstring(L, msg::kScriptNotFound, file.c_str(), folderList(state).c_str());
    return false;
  }
  (void)kind;
  // Precompiled chunks start with the escape byte. Testing it here gives a message of our own
  // before the "t" mode below would refuse the chunk.
  if (!bytes->empty() && (*bytes)[0] == '\x1b' && !state.byteMode()) {
    lua_pushfstring(L, msg::kBinaryRefused, file.c_str());
    return false;
  }
  std::string chunkName = "@" + file;
  return luaL_loadbufferx(L, bytes->data(), bytes->size(), chunkName.c_str(),
                          state.byteMode() ? "bt" : "t") == 0;
}

void installLoaders(State& state) {
  lua_State* L = state.L();
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaders");
  lua_rawgeti(L, -1, 1);  // the package.preload searcher stays first
  // A new table with two entries replaces the old one, which drops Lua's own searchers for
  // package.path and package.cpath. The package library has to be open by now.
  lua_createtable(L, 2, 0);
  lua_insert(L, -2);
  lua_rawseti(L, -2, 1);
  lua_pushcfunction(L, &searcher);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -3, "loaders");
  lua_pop(L, 2);
  lua_register(L, "dofile", &doFile);
  lua_register(L, "loadfile", &loadFile);
}

}  // namespace korva::binding
