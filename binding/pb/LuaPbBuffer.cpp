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

// Arguments 2 and 3 select the range. The bytes are copied into a Lua string, so later writes to
// the buffer do not change the result.
int bufferResult(lua_State* L) {
  const std::string_view part = subRange(L, checkBuffer(L, 1)->buffer.view(), 2, 3);
  lua_pushlstring(L, part.data(), part.size());
  return 1;
}

int bufferToHex(lua_State* L) {
  pushHex(L, subRange(L, checkBuffer(L, 1)->buffer.view(), 2, 3));
  return 1;
}

// Returns the raw 64 bits, and callers cast them to the width and sign they need.
uint64_t integerArg(lua_State* L, int idx) {
  uint64_t v = 0;
  if (!toInteger(L, idx, v))
    luaL_argerror(L, idx, lua_pushfstring(L, "integer expected, got %s", luaL_typename(L, idx)));
  return v;
}

double numberArg(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TNUMBER || lua_isnumber(L, idx)) return lua_tonumber(L, idx);
  uint64_t v = 0;
  // Values that Lua itself does not take as numbers get a second try as integers, read as signed:
  // all 64 bits set gives -1.
  if (toInteger(L, idx, v)) return static_cast<double>(static_cast<int64_t>(v));
  luaL_argerror(L, idx, lua_pushfstring(L, "number expected, got %s", luaL_typename(L, idx)));
  return 0;
}

// b:pack(fmt, ...): "(" ... ")" wraps values as one length-delimited value; "#" inserts, at the offset
// given as argument, the length of what follows it.
int bufferPack(lua_State* L) {
  BufferBox* b = checkBuffer(L, 1);
  size_t n = 0;
  const char* fmt = luaL_checklstring(L, 2, &n);
  Buffer& out = b->buffer;
  // Holds what beginLength returned for each "(" still open, innermost last, so that ")" closes
  // the latest one.
  std::vector<size_t> open;
  int arg = 3;
  for (size_t k = 0; k < n; ++k) {
    const char f = fmt[k];
    switch (f) {
      case ' ':
        break;
      case '(':
        open.push_back(out.beginLength());
        break;
      case ')':
        if (open.empty()) return luaL_error(L, "unbalanced ')' in format");
        out.endLength(open.back());
        open.pop_back();
        break;
      case '#': {
        const lua_Integer at = luaL_checkinteger(L, arg++);
        // Offsets are one-based, and size + 1 is allowed: it means nothing follows, so a length of
        // 0 is written.
        if (at < 1 || static_cast<size_t>(at) > out.size() + 1)
          return luaL_argerror(L, arg - 1, "offset out of range");
        const size_t pos = static_cast<size_t>(at - 1);
        // With 5 bytes in the buffer and offset 3, pos is 2 and the length is 3, so the varint 3
        // goes in front of the third byte.
        out.insertVarint(pos, out.size() - pos);
        break;
      }
      case 'v':
      case 'I':
      case 'U':
        out.varint(integerArg(L, arg++));
        break;
      case 'i':
        // The low 32 bits are sign-extended to 64 before writing, as protobuf does for int32, so
        // -1 takes ten bytes rather than five.
        out.varint(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(integerArg(L, arg++)))));
        break;
      case 'u':
        out.varint(static_cast<uint32_t>(integerArg(L, arg++)));
        break;
      case 'j':
        out.varint(zigzag32(static_cast<int32_t>(integerArg(L, arg++))));
        break;
      case 'J':
        out.varint(zigzag(static_cast<int64_t>(integerArg(L, arg++))));
        break;
      case 'd':
      case 'x':
      case 'y':
        out.fixed32(static_cast<uint32_t>(integerArg(L, arg++)));
        break;
      case 'q':
      case 'X':
      case 'Y':
        out.fixed64(integerArg(L, arg++));
        break;
      case 'b':
        out.byte(lua_toboolean(L, arg++) ? 1 : 0);
        break;
      case 'f': {
        const float x = static_cast<float>(numberArg(L, arg++));
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        out.fixed32(bits);
        break;
      }
      case 'F': {
        const double x = numberArg(L, arg++);
        uint64_t bits;
        std::memcpy(&bits, &x, 8);
        out.fixed64(bits);
        break;
      }
      case 's':
      case 'c': {
        const std::string_view data = dataArg(L, arg++);
        // The copy must be made before the length is written below, because that write can already
        // move the storage that data points into.
        const std::string copy(data.data() == out.data() ? data : std::string_view());
        const std::string_view bytes = copy.empty() ? data : std::string_view(copy);
        if (f == 's') out.varint(bytes.size());
        out.append(bytes.data(), bytes.size());
        break;
      }
      default:
        return luaL_error(L, "invalid formater: '%c'", f);
    }
  }
  if (!open.empty()) return luaL_error(L, "unbalanced '(' in format");
  // Returns the buffer itself, so calls can be chained.
  lua_settop(L, 1);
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
  // The metatable is filled only the first time it is made in a Lua state; the call pushes it
  // either way, so the pop below is always right.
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
