// pb.slice: reading wire values from bytes, with a stack of nested views.

#include "binding/pb/LuaPbState.h"

#include <cstring>
#include <new>
#include <vector>

namespace korva::binding::pb {

namespace {

// Raises a Lua error unless the value is a userdata with the pb.Slice metatable, so callers use
// the result without a null test.
SliceBox* checkSlice(lua_State* L, int idx) {
  return static_cast<SliceBox*>(luaL_checkudata(L, idx, kSliceMeta));
}

// Points the slice at the data argument at idx (range i..j), keeping that data alive in its environment.
void setData(lua_State* L, int self, int idx) {
  SliceBox* s = checkSlice(L, self);
  // Saved views hold offsets into the old bytes, which mean nothing in the new ones.
  s->saved.clear();
  std::string_view all;
  if (lua_isnoneornil(L, idx)) {
    s->data = nullptr;
    s->size = 0;
    s->view = {};
    lua_newtable(L);
    lua_setfenv(L, self);
    return;
  }
  all = dataArg(L, idx);
  if (lua_type(L, idx) == LUA_TSTRING) {
    lua_pushvalue(L, idx);
  } else {
    // Buffers change and slices may be reset: keep a copy of the bytes instead.
    lua_pushlstring(L, all.data(), all.size());
  }
  // The pointer is taken from the string that goes into the environment table just below, so it
  // holds as long as that environment does. When the argument is the slice itself, its bytes were
  // copied above, before its old environment is replaced.
  size_t n = 0;
  const char* data = lua_tolstring(L, -1, &n);
  lua_createtable(L, 1, 0);
  lua_insert(L, -2);
  lua_rawseti(L, -2, 1);
  lua_setfenv(L, self);
  const std::string_view part = subRange(L, std::string_view(data, n), idx + 1, idx + 2);
  s->data = data;
  s->size = n;
  // An empty part may have no position inside data, so its view becomes {0, 0, 0}. Positions 3..5
  // of eight bytes give start 2 and the view {2, 2, 5}.
  const size_t start = part.empty() ? 0 : static_cast<size_t>(part.data() - data);
  s->view = {start, start, start + part.size()};
}

// Padding the arguments to three puts the data at 1 and its range at 2 and 3, with the new
// userdata at 4.
int sliceNew(lua_State* L) {
  lua_settop(L, 3);
  void* memory = lua_newuserdata(L, sizeof(SliceBox));
  // The box is constructed before it gets its metatable, so the finalizer never meets raw memory.
  // The metatable in turn must come before setData, which checks for it and may raise an error.
  new (memory) SliceBox();
  luaL_getmetatable(L, kSliceMeta);
  lua_setmetatable(L, -2);
  const int self = lua_gettop(L);
  setData(L, self, 1);
  lua_settop(L, self);
  return 1;
}

// Frees what the slice holds but leaves it a valid empty slice, for finalizers that run after it.
int sliceGc(lua_State* L) {
  SliceBox* s = checkSlice(L, 1);
  // Swapping with an empty vector gives the allocation back, where clear() would keep the
  // capacity. No destructor runs on the userdata, so this is the place where that memory is
  // released.
  std::vector<SliceView>().swap(s->saved);
  s->data = nullptr;
  s->size = 0;
  s->view = {};
  return 0;
}

// Four stack slots are the slice, the data and its range. Without data the slice becomes empty;
// the slice itself is returned, so calls can be chained.
int sliceReset(lua_State* L) {
  lua_settop(L, 4);
  setData(L, 1, 2);
  lua_settop(L, 1);
  return 1;
}

// Cutting the stack to the slice leaves index 2 absent, which sends setData down its no-data path.
// The slice stays valid and can be reset later.
int sliceDelete(lua_State* L) {
  lua_settop(L, 1);
  setData(L, 1, 2);
  return 0;
}

int sliceToString(lua_State* L) {
  lua_pushfstring(L, "pb.Slice: %p", lua_touserdata(L, 1));
  return 1;
}

int sliceLen(lua_State* L) {
  const SliceBox* s = checkSlice(L, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(s->view.end - s->view.pos));
  return 1;
}

// The bytes of the current view not read yet.
std::string_view rest(const SliceBox* s) {
  return s->data == nullptr ? std::string_view()
                            : std::string_view(s->data + s->view.pos, s->view.end - s->view.pos);
}

// The range counts from the cursor, not from the start of the view, and the cursor does not move.
int sliceResult(lua_State* L) {
  const std::string_view part = subRange(L, rest(checkSlice(L, 1)), 2, 3);
  lua_pushlstring(L, part.data(), part.size());
  return 1;
}

int sliceToHex(lua_State* L) {
  pushHex(L, subRange(L, rest(checkSlice(L, 1)), 2, 3));
  return 1;
}

// Level 1 is the outermost view and the highest level is the current one, which is not in saved.
int sliceLevel(lua_State* L) {
  const SliceBox* s = checkSlice(L, 1);
  const auto levels = static_cast<lua_Integer>(s->saved.size() + 1);
  if (lua_isnoneornil(L, 2)) {
    lua_pushinteger(L, levels);
    return 1;
  }
  lua_Integer n = luaL_checkinteger(L, 2);
  // Negative levels count from the innermost: with three levels, -1 becomes 3 and -3 becomes 1,
  // while -4 becomes 0 and returns nothing.
  if (n < 0) n += levels + 1;
  if (n < 1 || n > levels) return 0;
  const SliceView& v = n == levels ? s->view : s->saved[static_cast<size_t>(n - 1)];
  // Positions are 1-based in the whole data, not in the view. The exclusive 0-based end is already
  // the inclusive 1-based one: {pos 4, start 2, end 9} returns 5, 3, 9.
  lua_pushinteger(L, static_cast<lua_Integer>(v.pos + 1));
  lua_pushinteger(L, static_cast<lua_Integer>(v.start + 1));
  lua_pushinteger(L, static_cast<lua_Integer>(v.end));
  return 3;
}

int sliceEnter(lua_State* L) {
  SliceBox* s = checkSlice(L, 1);
  if (lua_isnoneornil(L, 2)) {
    Reader r(s->data + s->view.pos, s->view.end - s->view.pos);
    std::string_view bytes;
    if (s->data == nullptr || !r.bytes(bytes))
      return luaL_error(L, "bytes wireformat expected at offset %d",
                        static_cast<int>(s->view.pos - s->view.start + 1));
    const size_t start = static_cast<size_t>(bytes.data() - s->data);
    // The parent's cursor moves past the value before it is saved, so leaving resumes behind it.
    // With the bytes 02 61 62 08 and the cursor at 0, the parent is saved with pos 3 and the new
    // view is {1, 1, 3}.
    s->view.pos = start + bytes.size();
    s->saved.push_back(s->view);
    s->view = {start, start, start + bytes.size()};
  } else {
    // An explicit range counts from the start of the view, whatever has been read, and leaves the
    // parent's cursor where it was.
    const std::string_view all = s->data == nullptr
                                     ? std::string_view()
                                     : std::string_view(s->data + s->view.start, s->view.end - s->view.start);
    const std::string_view part = subRange(L, all, 2, 3);
    const size_t start = part.empty() ? s->view.end : static_cast<size_t>(part.data() - s->data);
    s->saved.push_back(s->view);
    s->view = {start, start, start + part.size()};
  }
  lua_settop(L, 1);
  return 1;
}

// Zero or a negative count leaves nothing and just reports the level. A count equal to the number
// of levels is accepted and ends at the outermost view, because the loop stops once saved is
// empty.
int sliceLeave(lua_State* L) {
  SliceBox* s = checkSlice(L, 1);
  lua_Integer n = luaL_optinteger(L, 2, 1);
  const auto levels = static_cast<lua_Integer>(s->saved.size() + 1);
  if (n > levels)
    return luaL_error(L, "level (%d) exceed max level %d", static_cast<int>(n), static_cast<int>(levels));
  while (n-- > 0 && !s->saved.empty()) {
    s->view = s->saved.back();
    s->saved.pop_back();
  }
  lua_settop(L, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(s->saved.size() + 1));
  return 2;
}

// Reads one value of format f at the cursor; false (nothing pushed) at the end of the view. A value
// that starts but cannot be read is an error.
bool readValue(lua_State* L, PbState& S, SliceBox* s, char f, int& arg) {
  const size_t left = s->view.end - s->view.pos;
  Reader r(s->data + s->view.pos, left);
  // Errors report a 1-based offset within the current view. The cursor moves after a successful
  // read, so on an error it still stands at the value.
  const int offset = static_cast<int>(s->view.pos - s->view.start + 1);
  uint64_t v = 0;
  uint32_t u = 0;
  switch (f) {
    case 'v':
    case 'i':
    case 'j':
    case 'u':
    case 'I':
    case 'J':
    case 'U':
    case 'b':
      if (left == 0) return false;
      if (!r.varint(v)) luaL_error(L, "invalid varint value at offset %d", offset);
      break;
    case 'd':
    case 'x':
    case 'y':
    case 'f':
      if (left == 0) return false;
      if (!r.fixed32(u)) luaL_error(L, "invalid fixed32 value at offset %d", offset);
      // Widened so that the integer formats below can share v; 'f' takes its bits from u.
      v = u;
      break;
    case 'q':
    case 'X':
    case 'Y':
    case 'F':
      if (left == 0) return false;
      if (!r.fixed64(v)) luaL_error(L, "invalid fixed64 value at offset %d", offset);
      break;
    case 's':
    case 't': {
      if (left == 0) return false;
      std::string_view bytes;
      if (!r.bytes(bytes)) luaL_error(L, "invalid bytes value at offset %d", offset);
      lua_pushlstring(L, bytes.data(), bytes.size());
      s->view.pos += static_cast<size_t>(r.p - reinterpret_cast<const uint8_t*>(s->data + s->view.pos));
      return true;
    }
    case 'c': {
      // Takes its length from the next Lua argument and reads raw bytes without a length prefix. A
      // length of 0 gives an empty string even at the end of the view.
      const lua_Integer n = luaL_checkinteger(L, arg++);
      if (left == 0 && n > 0) return false;
      if (n < 0 || static_cast<size_t>(n) > left) luaL_error(L, "invalid sub string at offset %d", offset);
      lua_pushlstring(L, s->data + s->view.pos, static_cast<size_t>(n));
      s->view.pos += static_cast<size_t>(n);
      return true;
    }
    default:
      return false;
  }
  // The reader's progress is the encoded size, which for a varint is known once it has been read.
  s->view.pos += static_cast<size_t>(r.p - reinterpret_cast<const uint8_t*>(s->data + s->view.pos));
  switch (f) {
    case 'v':
    case 'I':
    case 'q':
    case 'Y':
      pushInt64(L, v, true, S.options.int64As);
      break;
    case 'U':
    case 'X':
      pushInt64(L, v, false, S.options.int64As);
      break;
    case 'J':
      pushInt64(L, static_cast<uint64_t>(unzigzag(v)), true, S.options.int64As);
      break;
    case 'i':
      // Keeps the low 32 bits: -1 sent as a ten-byte varint has all 64 bits set and comes out as
      // -1.
      lua_pushnumber(L, static_cast<int32_t>(v));
      break;
    case 'j':
      lua_pushnumber(L, unzigzag32(static_cast<uint32_t>(v)));
      break;
    case 'u':
      lua_pushnumber(L, static_cast<uint32_t>(v));
      break;
    case 'b':
      lua_pushboolean(L, v != 0);
      break;
    case 'd':
    case 'x':
      lua_pushnumber(L, static_cast<uint32_t>(v));
      break;
    case 'y':
      // The same four bytes FF FF FF FF read as 4294967295 with 'x' and as -1 here.
      lua_pushnumber(L, static_cast<int32_t>(v));
      break;
    case 'f': {
      float x;
      std::memcpy(&x, &u, 4);
      lua_pushnumber(L, x);
      break;
    }
    case 'F': {
      double x;
      std::memcpy(&x, &v, 8);
      lua_pushnumber(L, x);
      break;
    }
    default:
      break;
  }
  return true;
}

// s:unpack(fmt, ...), or slice.unpack(data, fmt, ...) over a string, buffer or slice: the values read;
// at the end of the view a value reads as nil and ends the reading.
int sliceUnpack(lua_State* L) {
  // Stands in for a slice when the first argument is a string or buffer. It borrows the bytes of
  // that argument, and its cursor is lost on return, while a real slice keeps the position it
  // reached.
  SliceBox temporary;
  SliceBox* s = static_cast<SliceBox*>(luaL_testudata(L, 1, kSliceMeta));
  if (s == nullptr) {
    const std::string_view data = dataArg(L, 1);
    temporary.data = data.data();
    temporary.size = data.size();
    temporary.view = {0, 0, data.size()};
    s = &temporary;
  }
  size_t n = 0;
  const char* fmt = luaL_checklstring(L, 2, &n);
  int arg = 3;
  PbState& S = currentState(L);
  lua_pop(L, 1);
  int count = 0;
  for (size_t k = 0; k < n; ++k) {
    const char f = fmt[k];
    luaL_checkstack(L, 2, "too many values to unpack");
    switch (f) {
      case '@':
        lua_pushinteger(L, static_cast<lua_Integer>(s->view.pos - s->view.start + 1));
        ++count;
        continue;
      case '*':
      case '+': {
        const lua_Integer p = luaL_checkinteger(L, arg++);
        // '*' takes a 1-based position in the view and '+' a distance from the cursor, which may
        // be negative. The sum is signed so that it can fall below zero before it is clamped: with
        // start 2, end 9 and pos 4, '*' 3 gives 4 and '+' -5 gives -1, then 2.
        const auto base = static_cast<lua_Integer>(f == '*' ? s->view.start : s->view.pos);
        lua_Integer target = f == '*' ? base + p - 1 : base + p;
        if (target < static_cast<lua_Integer>(s->view.start))
          target = static_cast<lua_Integer>(s->view.start);
        if (target > static_cast<lua_Integer>(s->view.end)) target = static_cast<lua_Integer>(s->view.end);
        s->view.pos = static_cast<size_t>(target);
        continue;
      }
      case ' ':
        continue;
      default:
        break;
    }
    if (std::strchr("vdqsctbfFijuxyIJUXY", f) == nullptr) return luaL_error(L, "invalid formater: '%c'", f);
    if (s->data == nullptr || !readValue(L, S, s, f, arg)) {
      lua_pushnil(L);
      return count + 1;
    }
    ++count;
  }
  return count;
}

}  // namespace

int openSlice(lua_State* L) {
  static const luaL_Reg kMethods[] = {
      {"new", sliceNew},       {"delete", sliceDelete}, {"reset", sliceReset}, {"level", sliceLevel},
      {"enter", sliceEnter},   {"leave", sliceLeave},   {"tohex", sliceToHex}, {"unpack", sliceUnpack},
      {"result", sliceResult}, {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_register(L, nullptr, kMethods);
  setCallableModule(L, -1);
  // False when the metatable is already registered in this Lua state; it then keeps its first
  // method table.
  if (luaL_newmetatable(L, kSliceMeta)) {
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, sliceGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, sliceLen);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, sliceToString);
    lua_setfield(L, -2, "__tostring");
  }
  lua_pop(L, 1);
  return 1;
}

// Makes a slice over memory the caller keeps alive (pb.unsafe.slice).
int newUnsafeSlice(lua_State* L, const char* data, size_t size) {
  luaL_getmetatable(L, kSliceMeta);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    openSlice(L);
  }
  // One value is on the stack either way: the metatable found, or the module table openSlice left.
  lua_pop(L, 1);
  void* memory = lua_newuserdata(L, sizeof(SliceBox));
  // Nothing is copied or anchored here, unlike in setData: the slice holds the bare pointer.
  auto* s = new (memory) SliceBox();
  luaL_getmetatable(L, kSliceMeta);
  lua_setmetatable(L, -2);
  s->data = data;
  s->size = size;
  s->view = {0, 0, size};
  return 1;
}

}  // namespace korva::binding::pb
