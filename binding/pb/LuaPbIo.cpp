// pb.io (binary files and standard streams) and pb.unsafe (decoding from memory the caller vouches for).

#include "binding/pb/LuaPbState.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace korva::binding::pb {

namespace {

// Returns the usual Lua failure pair, nil and a message. It reads errno, so call it before
// anything else can change that.
int ioFailure(lua_State* L, const char* op, const char* path) {
  lua_pushnil(L);
  lua_pushfstring(L, "Failed to %s '%s': %s", op, path, std::strerror(errno));
  return 2;
}

int ioRead(lua_State* L) {
  const char* path = luaL_optstring(L, 1, nullptr);
  FILE* f = path != nullptr ? std::fopen(path, "rb") : stdin;
  if (f == nullptr) return ioFailure(L, "open", path);
  std::string bytes;
  char chunk[8192];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  const bool failed = std::ferror(f) != 0;
  // Standard input is not ours to close.
  if (path != nullptr) std::fclose(f);
  if (failed) return ioFailure(L, "read", path != nullptr ? path : "stdin");
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

// Writes the arguments from index from onward and returns the number of Lua results: 1 for true, 2
// for nil and a message. It stops at the first failure, with earlier arguments already written.
int writeArgs(lua_State* L, FILE* f, int from, const char* name) {
  const int top = lua_gettop(L);
  for (int i = from; i <= top; ++i) {
    std::string_view part;
    if (lua_type(L, i) == LUA_TNUMBER) {
      // Numbers are written as text, as io.write does.
      size_t n = 0;
      const char* text = lua_tolstring(L, i, &n);
      part = {text, n};
    } else {
      part = dataArg(L, i);
    }
    if (std::fwrite(part.data(), 1, part.size(), f) != part.size()) return ioFailure(L, "write", name);
  }
  lua_pushboolean(L, 1);
  return 1;
}

int ioWrite(lua_State* L) {
  const int n = writeArgs(L, stdout, 1, "stdout");
  std::fflush(stdout);
  return n;
}

// Opening with "wb" empties an existing file, so a call without data leaves an empty one.
int ioDump(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return ioFailure(L, "open", path);
  const int n = writeArgs(L, f, 2, path);
  // Closing writes out what is still buffered, so a full disk may show up only here. With n == 1
  // the pushed true is replaced by the failure; with n == 2 the earlier message stands.
  if (std::fclose(f) != 0 && n == 1) {
    lua_pop(L, 1);
    return ioFailure(L, "write", path);
  }
  return n;
}

// Accepts light and full userdata alike, and rejects a null pointer along with values that are not
// userdata.
const char* pointerArg(lua_State* L, int idx) {
  const void* p = lua_touserdata(L, idx);
  if (p == nullptr) luaL_argerror(L, idx, "userdata expected");
  return static_cast<const char*>(p);
}

size_t lengthArg(lua_State* L, int idx) {
  const lua_Integer n = luaL_checkinteger(L, idx);
  // Cast to size_t, -1 would turn into the largest possible length.
  if (n < 0) luaL_argerror(L, idx, "length must not be negative");
  return static_cast<size_t>(n);
}

// pb.unsafe.decode(type, pointer, length[, table]): the caller vouches for the memory.
int unsafeDecode(lua_State* L) {
  const char* data = pointerArg(L, 2);
  const size_t size = lengthArg(L, 3);
  // Pads a missing table with nil and drops extra arguments. Removing the pointer then leaves
  // type, length and table in slots 1 to 3, while the bytes travel separately as a view.
  lua_settop(L, 4);
  lua_remove(L, 2);
  return decodeCall(L, std::string_view(data, size));
}

int unsafeSlice(lua_State* L) {
  const char* data = pointerArg(L, 1);
  return newUnsafeSlice(L, data, lengthArg(L, 2));
}

// The pointer carries no length and holds only while the script keeps the string referenced.
int unsafeToUserdata(lua_State* L) {
  luaL_checktype(L, 1, LUA_TSTRING);
  lua_pushlightuserdata(L, const_cast<char*>(lua_tostring(L, 1)));
  return 1;
}

}  // namespace

int openIo(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"read", ioRead},
      {"write", ioWrite},
      {"dump", ioDump},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  // With a null name, luaL_register fills the table on top of the stack and creates no global.
  luaL_register(L, nullptr, kFunctions);
  return 1;
}

int openUnsafe(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"decode", unsafeDecode},
      {"slice", unsafeSlice},
      {"touserdata", unsafeToUserdata},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_register(L, nullptr, kFunctions);
  return 1;
}

}  // namespace korva::binding::pb
