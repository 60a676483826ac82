// pb.conv (integer conversions of the wire format), pb.io (binary files and standard streams) and
// pb.unsafe (decoding from raw memory).

#include "binding/pb/LuaPbState.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace korva::binding::pb {

namespace {

uint64_t checkInteger(lua_State* L, int idx) {
  uint64_t v = 0;
  if (!toInteger(L, idx, v))
    luaL_argerror(L, idx, lua_pushfstring(L, "integer expected, got %s", luaL_typename(L, idx)));
  return v;
}

Int64As int64Option(lua_State* L) {
  const Int64As as = currentState(L).options.int64As;
  lua_pop(L, 1);
  return as;
}

int encodeInt32(lua_State* L) {
  lua_pushnumber(L, static_cast<int32_t>(checkInteger(L, 1)));
  return 1;
}
int encodeUint32(lua_State* L) {
  lua_pushnumber(L, static_cast<uint32_t>(checkInteger(L, 1)));
  return 1;
}
int encodeSint32(lua_State* L) {
  lua_pushnumber(L, zigzag32(static_cast<int32_t>(checkInteger(L, 1))));
  return 1;
}
int decodeSint32(lua_State* L) {
  lua_pushnumber(L, unzigzag32(static_cast<uint32_t>(checkInteger(L, 1))));
  return 1;
}
int encodeSint64(lua_State* L) {
  const uint64_t v = zigzag(static_cast<int64_t>(checkInteger(L, 1)));
  pushInt64(L, v, false, int64Option(L));
  return 1;
}
int decodeSint64(lua_State* L) {
  const int64_t v = unzigzag(checkInteger(L, 1));
  pushInt64(L, static_cast<uint64_t>(v), true, int64Option(L));
  return 1;
}
int encodeFloat(lua_State* L) {
  const float x = static_cast<float>(luaL_checknumber(L, 1));
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  lua_pushnumber(L, bits);
  return 1;
}
int decodeFloat(lua_State* L) {
  const uint32_t bits = static_cast<uint32_t>(checkInteger(L, 1));
  float x;
  std::memcpy(&x, &bits, 4);
  lua_pushnumber(L, x);
  return 1;
}
int encodeDouble(lua_State* L) {
  const double x = luaL_checknumber(L, 1);
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  // A bit pattern rarely fits a Lua number: give it as a "#" string unless asked for numbers.
  const Int64As as = int64Option(L);
  pushInt64(L, bits, false, as == Int64As::Number ? Int64As::String : as);
  return 1;
}
int decodeDouble(lua_State* L) {
  const uint64_t bits = checkInteger(L, 1);
  double x;
  std::memcpy(&x, &bits, 8);
  lua_pushnumber(L, x);
  return 1;
}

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
  const bool failed = std::ferror(f) != 0;
  if (path != nullptr) std::fclose(f);
  if (failed) return ioFailure(L, "read", path != nullptr ? path : "stdin");
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

int writeArgs(lua_State* L, FILE* f, int from, const char* name) {
  const int top = lua_gettop(L);
  for (int i = from; i <= top; ++i) {
    const std::string_view part = dataArg(L, i);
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

int ioDump(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return ioFailure(L, "open", path);
  const int n = writeArgs(L, f, 2, path);
  if (std::fclose(f) != 0 && n == 1) {
    lua_pop(L, 1);
    return ioFailure(L, "write", path);
  }
  return n;
}

const char* pointerArg(lua_State* L, int idx) {
  const void* p = lua_touserdata(L, idx);
  if (p == nullptr) luaL_argerror(L, idx, "userdata expected");
  return static_cast<const char*>(p);
}

size_t lengthArg(lua_State* L, int idx) {
  const lua_Integer n = luaL_checkinteger(L, idx);
  if (n < 0) luaL_argerror(L, idx, "length must not be negative");
  return static_cast<size_t>(n);
}

// pb.unsafe.decode(type, pointer, length[, table]): the caller vouches for the memory.
int unsafeDecode(lua_State* L) {
  const char* data = pointerArg(L, 2);
  const size_t size = lengthArg(L, 3);
  lua_settop(L, 4);
  lua_remove(L, 2);
  return decodeCall(L, std::string_view(data, size));
}

int unsafeSlice(lua_State* L) {
  const char* data = pointerArg(L, 1);
  return newUnsafeSlice(L, data, lengthArg(L, 2));
}

int unsafeToUserdata(lua_State* L) {
  luaL_checktype(L, 1, LUA_TSTRING);
  lua_pushlightuserdata(L, const_cast<char*>(lua_tostring(L, 1)));
  return 1;
}

}  // namespace

int openConv(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"encode_int32", encodeInt32},   {"decode_int32", encodeInt32},   {"encode_uint32", encodeUint32},
      {"decode_uint32", encodeUint32}, {"encode_sint32", encodeSint32}, {"decode_sint32", decodeSint32},
      {"encode_sint64", encodeSint64}, {"decode_sint64", decodeSint64}, {"encode_float", encodeFloat},
      {"decode_float", decodeFloat},   {"encode_double", encodeDouble}, {"decode_double", decodeDouble},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_register(L, nullptr, kFunctions);
  return 1;
}

int openIo(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"read", ioRead}, {"write", ioWrite}, {"dump", ioDump}, {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_register(L, nullptr, kFunctions);
  return 1;
}

int openUnsafe(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"decode", unsafeDecode}, {"slice", unsafeSlice}, {"touserdata", unsafeToUserdata}, {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_register(L, nullptr, kFunctions);
  return 1;
}

}  // namespace korva::binding::pb
