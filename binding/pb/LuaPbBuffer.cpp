// pb.buffer: writing wire values into bytes.

#include "binding/pb/LuaPbState.h"

#include <cstring>
#include <new>
#include <vector>

namespace korva::binding::pb {

namespace {

// Implements a growable byte buffer as Lua userdata, to which scripts append raw data or values
// encoded for the wire. The bytes belong to a C++ Buffer inside the userdata, built in place on
// creation and released by the finalizer or an explicit delete. Writing can move the storage, so
// data that starts at the buffer's own address is copied before it is appended. openBuffer makes
// one table that serves both as the module and as the method table of the buffers.
BufferBox* checkBuffer(lua_State* L, int idx) {
  return static_cast<BufferBox*>(luaL_checkudata(L, idx, kBufferMeta));
}

// Appends the data arguments from idx on (strings, buffers, slices).
void appendArgs(lua_State* L, BufferBox* b, int idx) {
  const int top = lua_gettop(L);
  for (int i = idx; i <= top; ++i) {
    const std::string_view part = dataArg(L, i);
    if (part.data() == b->buffer.data()) {
      // The buffer itself: copy out first, as appending may move its storage.
      const std::string copy(part);
      b->buffer.append(copy.data(), copy.size());
    } else {
      b->buffer.append(part.data(), part.size());
    }
  }
}

int bufferNew(lua_State* L) {
  void* memory = lua_newuserdata(L, sizeof(BufferBox));
  auto* b = new (memory) BufferBox();
  // The object is constructed before it gets its metatable, so the finalizer cannot see raw
  // memory. The metatable is set before appending, so the buffer is still finalized if a bad
  // argument raises an error.
  luaL_getmetatable(L, kBufferMeta);
  lua_setmetatable(L, -2);
  // Moves the buffer below the arguments, so the data to append now starts at index 2.
  lua_insert(L, 1);
  appendArgs(L, b, 2);
  lua_settop(L, 1);
  return 1;
}

// Frees the bytes but leaves a valid empty buffer, for finalizers that run after it.
int bufferGc(lua_State* L) {
  checkBuffer(L, 1)->buffer.release();
  return 0;
}

// Frees the bytes at once instead of waiting for the collector. The userdata itself lives on, and
// bufferGc will call release() on it again.
int bufferDelete(lua_State* L) {
  checkBuffer(L, 1)->buffer.release();
  return 0;
}

int bufferReset(lua_State* L) {
  BufferBox* b = checkBuffer(L, 1);
  if (lua_gettop(L) > 1) {
    // The new content may come from the buffer itself.
    lua_pushlstring(L, b->buffer.data(), b->buffer.size());
    // The copy sits at the top index, so the loop stops before it. With b holding "ab", b:reset(b,
    // "x") puts the copy in place of argument 2, clears b and ends with "abx".
    for (int i = 2; i < lua_gettop(L); ++i)
      if (lua_touserdata(L, i) == b) lua_pushvalue(L, -1), lua_replace(L, i);
    lua_pop(L, 1);
  }
  b->buffer.clear();
  appendArgs(L, b, 2);
  lua_settop(L, 1);
  return 1;
}

int bufferLen(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(checkBuffer(L, 1)->buffer.size()));
  return 1;
}

int bufferToString(lua_State* L) {
  lua_pushfstring(L, "pb.Buffer: %p", lua_touserdata(L, 1));
  return 1;
}

// b:result([i, j]) and buffer.result(data[, i, j]): the bytes (of a buffer, string or slice).
int bufferResult(lua_State* L) {
  const std::string_view part = subRange(L, dataArg(L, 1), 2, 3);
  lua_pushlstring(L, part.data(), part.size());
  return 1;
}

int bufferToHex(lua_State* L) {
  pushHex(L, subRange(L, dataArg(L, 1), 2, 3));
  return 1;
}

// The integer argument of a typed format (the value of a field of that type).
uint64_t typedInteger(lua_State* L, int idx, const char* type) {
  uint64_t v = 0;
  switch (readInteger(L, idx, v)) {
    case IntRead::Ok:
      return v;
    case IntRead::NoInteger:
      luaL_argerror(L, idx, "number has no integer representation");
      break;
    default:
      luaL_argerror(
          L, idx,
          lua_pushfstring(L, "number/'#number' expected for type '%s', got %s", type, luaL_typename(L, idx)));
      break;
  }
  return 0;
}

double numberArg(lua_State* L, int idx, const char* type) {
  if (lua_type(L, idx) == LUA_TNUMBER || lua_isnumber(L, idx)) return lua_tonumber(L, idx);
  return static_cast<double>(static_cast<int64_t>(typedInteger(L, idx, type)));
}

// Appends the values at arg.. in format fmt: "v" varint, "d" / "q" raw 32 / 64-bit, "s" / "t" length and
// bytes, "c" raw bytes, "b" bool, "f" / "F" float / double, the field types "i j u x y I J U X Y", "(" ...
// ")" a nested length-delimited value, "#" the length of what follows a 0-based offset, inserted there.
void packFormat(lua_State* L, Buffer& out, std::string_view fmt, int arg) {
  std::vector<size_t> open;
  for (const char f : fmt) {
    switch (f) {
      case ' ':
        break;
      case '(':
        open.push_back(out.beginLength());
        break;
      case ')':
        if (open.empty()) luaL_error(L, "unexpected ')' in format");
        out.endLength(open.back());
        open.pop_back();
        break;
      case '#': {
        const lua_Integer at = luaL_checkinteger(L, arg++);
        if (at < 0 || static_cast<size_t>(at) > out.size()) luaL_error(L, "encode bytes failed");
        const size_t pos = static_cast<size_t>(at);
        out.insertVarint(pos, out.size() - pos);
        break;
      }
      case 'v':
        out.varint(checkInteger(L, arg++));
        break;
      case 'd':
        out.fixed32(static_cast<uint32_t>(checkInteger(L, arg++)));
        break;
      case 'q':
        out.fixed64(checkInteger(L, arg++));
        break;
      case 'i':
        out.varint(static_cast<uint64_t>(
            static_cast<int64_t>(static_cast<int32_t>(typedInteger(L, arg++, "int32")))));
        break;
      case 'u':
        out.varint(static_cast<uint32_t>(typedInteger(L, arg++, "uint32")));
        break;
      case 'j':
        out.varint(zigzag32(static_cast<int32_t>(typedInteger(L, arg++, "sint32"))));
        break;
      case 'x':
        out.fixed32(static_cast<uint32_t>(typedInteger(L, arg++, "fixed32")));
        break;
      case 'y':
        out.fixed32(static_cast<uint32_t>(typedInteger(L, arg++, "sfixed32")));
        break;
      case 'I':
        out.varint(typedInteger(L, arg++, "int64"));
        break;
      case 'U':
        out.varint(typedInteger(L, arg++, "uint64"));
        break;
      case 'J':
        out.varint(zigzag(static_cast<int64_t>(typedInteger(L, arg++, "sint64"))));
        break;
      case 'X':
        out.fixed64(typedInteger(L, arg++, "fixed64"));
        break;
      case 'Y':
        out.fixed64(typedInteger(L, arg++, "sfixed64"));
        break;
      case 'b':
        out.byte(lua_toboolean(L, arg++) ? 1 : 0);
        break;
      case 'f': {
        const float x = static_cast<float>(numberArg(L, arg++, "float"));
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        out.fixed32(bits);
        break;
      }
      case 'F': {
        const double x = numberArg(L, arg++, "double");
        uint64_t bits;
        std::memcpy(&bits, &x, 8);
        out.fixed64(bits);
        break;
      }
      case 's':
      case 't':
      case 'c': {
        const std::string_view data = dataArg(L, arg++);
        // The buffer's own bytes move when it grows: copy them first.
        const std::string copy(data.data() == out.data() ? data : std::string_view());
        const std::string_view bytes = copy.empty() ? data : std::string_view(copy);
        if (f != 'c') out.varint(bytes.size());
        out.append(bytes.data(), bytes.size());
        break;
      }
      default:
        luaL_error(L, "invalid formater: '%c'", f);
    }
  }
  if (!open.empty()) luaL_error(L, "unmatch '(' in format");
}

// b:pack(fmt, ...) appends and returns b; buffer.pack(fmt, ...) returns the bytes as a string.
int bufferPack(lua_State* L) {
  if (auto* b = static_cast<BufferBox*>(luaL_testudata(L, 1, kBufferMeta))) {
    size_t n = 0;
    const char* fmt = luaL_checklstring(L, 2, &n);
    packFormat(L, b->buffer, std::string_view(fmt, n), 3);
    lua_settop(L, 1);
    return 1;
  }
  size_t n = 0;
  const char* fmt = luaL_checklstring(L, 1, &n);
  // A buffer userdata, so its bytes are freed even when a value raises an error.
  void* memory = lua_newuserdata(L, sizeof(BufferBox));
  auto* temporary = new (memory) BufferBox();
  luaL_getmetatable(L, kBufferMeta);
  lua_setmetatable(L, -2);
  lua_insert(L, 1);
  packFormat(L, temporary->buffer, std::string_view(fmt, n), 3);
  lua_pushlstring(L, temporary->buffer.data(), temporary->buffer.size());
  temporary->buffer.release();
  return 1;
}

}  // namespace

int openBuffer(lua_State* L) {
  static const luaL_Reg kMethods[] = {
      {"new", bufferNew},       {"delete", bufferDelete}, {"reset", bufferReset}, {"tohex", bufferToHex},
      {"result", bufferResult}, {"pack", bufferPack},     {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_register(L, nullptr, kMethods);
  setCallableModule(L, -1);
  if (luaL_newmetatable(L, kBufferMeta)) {
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, bufferGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, bufferLen);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, bufferToString);
    lua_setfield(L, -2, "__tostring");
  }
  lua_pop(L, 1);
  return 1;
}

}  // namespace korva::binding::pb
