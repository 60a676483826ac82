// Lua tables to wire bytes: pb.encode and its helpers.

#include "binding/pb/LuaPbState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korva::binding::pb {

namespace {

// Deepest nesting of messages encode and decode accept (tables that contain themselves stop here).
constexpr int kMaxDepth = 100;

// State of one encodeMessage call, passed down through the nested messages. The env member is the
// stack index of the environment table, and depth counts the encodeBody calls now open.
struct Encoder {
  lua_State* L;
  PbState& S;
  int env;
  Buffer& out;
  int depth = 0;
};

// Being noreturn, it lets converters such as numberOf and boolOf end with this call instead of a
// return value.
[[noreturn]] void typeError(lua_State* L, const char* expected, const Field* f, int idx) {
  luaL_error(L, "%s expected for field '%s', got %s", expected, f->name.c_str(), luaL_typename(L, idx));
  __builtin_unreachable();  // luaL_error does not return
}

// Returns the value as a 64-bit pattern that serves signed and unsigned fields alike: -1 becomes
// 0xFFFFFFFFFFFFFFFF. Fractions are cut toward zero, so 2.9 gives 2.
uint64_t integerOf(lua_State* L, const Field* f, int idx) {
  uint64_t v = 0;
  if (lua_type(L, idx) == LUA_TNUMBER) {
    const double d = lua_tonumber(L, idx);
    // The upper bound is exclusive because 2^63 does not fit int64_t and casting it would be
    // undefined. Values from 2^63 up to 2^64 take the unsigned cast below; NaN fails every
    // comparison and ends in the error.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
      return static_cast<uint64_t>(static_cast<int64_t>(d));
    if (d >= 0 && d < 18446744073709551616.0) return static_cast<uint64_t>(d);
    // The largest 64-bit values decode as the double 2^64; they encode back as the largest value.
    if (d == 18446744073709551616.0) return UINT64_MAX;
    luaL_error(L, "number '%s' has no integer representation for field '%s'", lua_tostring(L, idx),
               f->name.c_str());
  }
  // Values that are not numbers, such as integers held as strings, are parsed here. The two errors
  // separate a string with bad contents from a value of the wrong type.
  if (!toInteger(L, idx, v)) {
    if (lua_type(L, idx) == LUA_TSTRING)
      luaL_error(L, "integer format error: '%s' for field '%s'", lua_tostring(L, idx), f->name.c_str());
    typeError(L, "number", f, idx);
  }
  return v;
}

double numberOf(lua_State* L, const Field* f, int idx) {
  if (lua_type(L, idx) == LUA_TNUMBER) return lua_tonumber(L, idx);
  if (lua_type(L, idx) == LUA_TSTRING) {
    uint64_t v = 0;
    // Lua's own conversion comes first so that "1.5" keeps its fraction. Only text that Lua
    // rejects goes to toInteger, whose result is read as signed.
    if (lua_isnumber(L, idx)) return lua_tonumber(L, idx);
    if (toInteger(L, idx, v)) return static_cast<double>(static_cast<int64_t>(v));
  }
  typeError(L, "number", f, idx);
}

// Calls the encode hook of type t on the value at idx, if hooks are on and t has one; returns where
// the value to encode now is (idx itself, or a new stack slot).
int applyEncodeHook(Encoder& e, const Type* t, int idx) {
  if (!e.S.options.encodeHooks) return idx;
  lua_State* L = e.L;
  lua_rawgeti(L, e.env, kEnvEncodeHooks);
  // Hooks are stored under the address of their type.
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    return idx;
  }
  lua_pushvalue(L, idx);
  lua_call(L, 1, 1);
  // A hook that returns nil keeps the original value. It received that same value, so changes it
  // made inside a table still take effect.
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return idx;
  }
  // The hook's result stays on the stack, so callers must note the top beforehand and restore it
  // when done, as enumOf and encodeBody do.
  return lua_gettop(L);
}

// Accepts a value's name, its number, or a number written as text, after the type's hook has had
// its say. The stack is left as it was found.
int32_t enumOf(Encoder& e, const Field* f, int idx) {
  lua_State* L = e.L;
  const Type* t = f->type;
  const int top = lua_gettop(L);
  if (t != nullptr) idx = applyEncodeHook(e, t, idx);
  int32_t result = 0;
  if (lua_type(L, idx) == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    // The name is tried first; text that names no value may still be a number, which lets unknown
    // enum numbers through.
    const EnumValue* v = t != nullptr && t->defined ? t->value(std::string_view(s, n)) : nullptr;
    if (v != nullptr) {
      result = v->number;
    } else {
      uint64_t number = 0;
      if (!toInteger(L, idx, number))
        luaL_error(L, "can not encode unknown enum '%s' at field '%s'", s, f->name.c_str());
      result = static_cast<int32_t>(number);
    }
  } else if (lua_type(L, idx) == LUA_TNUMBER) {
    // Keeps the low 32 bits, so 4294967295 is encoded as -1.
    result = static_cast<int32_t>(static_cast<int64_t>(integerOf(L, f, idx)));
  } else {
    typeError(L, "number/string", f, idx);
  }
  lua_settop(L, top);
  return result;
}

// The returned view points into Lua's memory and holds only while the value stays in its slot. A
// number is turned into a string in that very slot, so idx must not be a key that lua_next still
// needs.
std::string_view bytesOf(lua_State* L, const Field* f, int idx) {
  const int type = lua_type(L, idx);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) typeError(L, "string", f, idx);
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);
  return {s, n};
}

bool boolOf(lua_State* L, const Field* f, int idx) {
  const int type = lua_type(L, idx);
  if (type == LUA_TBOOLEAN) return lua_toboolean(L, idx) != 0;
  if (type == LUA_TNUMBER) return lua_tonumber(L, idx) != 0;
  typeError(L, "boolean", f, idx);
}

// Tells whether encodeField may leave the value out. Types not listed here count as non-zero, so a
// value of the wrong type still reaches encodeValue and raises its error there instead of
// vanishing.
bool isZero(Encoder& e, const Field* f, int idx) {
  lua_State* L = e.L;
  switch (lua_type(L, idx)) {
    case LUA_TNUMBER:
      return lua_tonumber(L, idx) == 0;
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) == 0;
    case LUA_TSTRING: {
      if (f->kind == Kind::String || f->kind == Kind::Bytes) return lua_objlen(L, idx) == 0;
      if (f->kind == Kind::Enum) return enumOf(e, f, idx) == 0;
      uint64_t v = 0;
      // Text in a numeric field is parsed, so "0" counts as zero.
      return toInteger(L, idx, v) && v == 0;
    }
    default:
      return false;
  }
}

void encodeValue(Encoder& e, const Field* f, int idx);

// Writes a scalar value without its tag.
void writeScalar(Encoder& e, const Field* f, int idx) {
  lua_State* L = e.L;
  Buffer& out = e.out;
  switch (f->kind) {
    case Kind::Double: {
      const double d = numberOf(L, f, idx);
      uint64_t bits;
      // Copies the bits of the number unchanged; a cast would convert its value instead.
      std::memcpy(&bits, &d, 8);
      out.fixed64(bits);
      break;
    }
    case Kind::Float: {
      const float d = static_cast<float>(numberOf(L, f, idx));
      uint32_t bits;
      std::memcpy(&bits, &d, 4);
      out.fixed32(bits);
      break;
    }
    case Kind::Int64:
    case Kind::Uint64:
      out.varint(integerOf(L, f, idx));
      break;
    case Kind::Int32:
      // Negative values are sign-extended to 64 bits, as the wire format requires: -1 takes ten
      // bytes, and a reader that treats the field as int64 still sees -1.
      out.varint(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(integerOf(L, f, idx)))));
      break;
    case Kind::Uint32:
      // Without sign extension only the low 32 bits are written, at most five bytes.
      out.varint(static_cast<uint32_t>(integerOf(L, f, idx)));
      break;
    case Kind::Fixed64:
    case Kind::Sfixed64:
      out.fixed64(integerOf(L, f, idx));
      break;
    case Kind::Fixed32:
    case Kind::Sfixed32:
      out.fixed32(static_cast<uint32_t>(integerOf(L, f, idx)));
      break;
    case Kind::Bool:
      out.byte(boolOf(L, f, idx) ? 1 : 0);
      break;
    case Kind::Sint32:
      // Zigzag keeps small negative numbers short: -1 becomes 1 and 1 becomes 2, one byte each.
      out.varint(zigzag32(static_cast<int32_t>(integerOf(L, f, idx))));
      break;
    case Kind::Sint64:
      out.varint(zigzag(static_cast<int64_t>(integerOf(L, f, idx))));
      break;
    case Kind::Enum:
      // Enum numbers are sign-extended like int32, so negative ones take ten bytes.
      out.varint(static_cast<uint64_t>(static_cast<int64_t>(enumOf(e, f, idx))));
      break;
    // Strings, messages and groups have no scalar form; encodeValue handles them itself. Since
    // encodeRepeated calls this directly for packed fields, packed must be set on scalar kinds
    // only.
    default:
      break;
  }
}

WireType wireOf(Kind kind) {
  switch (kind) {
    case Kind::Double:
    case Kind::Fixed64:
    case Kind::Sfixed64:
      return kFixed64;
    case Kind::Float:
    case Kind::Fixed32:
    case Kind::Sfixed32:
      return kFixed32;
    case Kind::String:
    case Kind::Bytes:
    case Kind::Message:
      return kBytes;
    case Kind::Group:
      return kGroupStart;
    default:
      return kVarint;
  }
}

// Returns the message type of f, never null. A type that is referenced but not defined, or that is
// an enum, raises an error here, before encodeBody would use it.
const Type* messageType(lua_State* L, const Field* f) {
  if (f->type == nullptr || !f->type->defined || f->type->isEnum)
    luaL_error(L, "type '%s' does not exists",
               (f->relativeName.empty() ? f->typeName : f->relativeName).c_str());
  return f->type;
}

void encodeBody(Encoder& e, const Type* t, int idx);

// Writes one value of f with its tag.
void encodeValue(Encoder& e, const Field* f, int idx) {
  Buffer& out = e.out;
  switch (f->kind) {
    case Kind::String:
    case Kind::Bytes: {
      const std::string_view s = bytesOf(e.L, f, idx);
      out.tag(static_cast<uint32_t>(f->number), kBytes);
      out.varint(s.size());
      out.append(s.data(), s.size());
      break;
    }
    case Kind::Message: {
      const Type* t = messageType(e.L, f);
      out.tag(static_cast<uint32_t>(f->number), kBytes);
      // The length precedes the body but is known only once the body is written, so beginLength
      // marks the place and endLength completes it. The two calls must pair up around the body.
      const size_t start = out.beginLength();
      encodeBody(e, t, idx);
      out.endLength(start);
      break;
    }
    case Kind::Group: {
      const Type* t = messageType(e.L, f);
      // A group has no length: the end tag with the same field number closes it.
      out.tag(static_cast<uint32_t>(f->number), kGroupStart);
      encodeBody(e, t, idx);
      out.tag(static_cast<uint32_t>(f->number), kGroupEnd);
      break;
    }
    case Kind::None:
      luaL_error(e.L, "type '%s' does not exists",
                 (f->relativeName.empty() ? f->typeName : f->relativeName).c_str());
      break;
    default:
      out.tag(static_cast<uint32_t>(f->number), wireOf(f->kind));
      writeScalar(e, f, idx);
      break;
  }
}

// Writes each table pair as an entry message with the key in field 1 and the value in field 2.
// Both are written even when zero, because encodeValue does not test for defaults. Entries follow
// lua_next, so their order is unspecified even with encodeOrder.
void encodeMap(Encoder& e, const Field* f, int idx) {
  lua_State* L = e.L;
  const Type* entry = messageType(L, f);
  const Field* key = entry->field(1);
  const Field* value = entry->field(2);
  if (key == nullptr || value == nullptr) luaL_error(L, "type '%s' is not a map entry", entry->name.c_str());
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    // A copy of the key: converting a number key to a string in place would derail lua_next.
    lua_pushvalue(L, -2);
    const int top = lua_gettop(L);
    e.out.tag(static_cast<uint32_t>(f->number), kBytes);
    const size_t start = e.out.beginLength();
    // The stack holds key, value, key copy, which puts the copy at top and the value at top - 1.
    // Popping two afterwards leaves the original key for lua_next.
    encodeValue(e, key, top);
    encodeValue(e, value, top - 1);
    e.out.endLength(start);
    lua_pop(L, 2);
  }
}

// Encodes elements 1 to the raw length; other keys are ignored. An empty table writes nothing at
// all, not even a packed field of length 0.
void encodeRepeated(Encoder& e, const Field* f, int idx) {
  lua_State* L = e.L;
  const size_t n = lua_objlen(L, idx);
  if (n == 0) return;
  // Packed elements share one tag and one length. For field 4, {1, 2, 300} becomes 22 04 01 02 AC
  // 02, where 300 takes the last two bytes.
  if (f->packed) {
    e.out.tag(static_cast<uint32_t>(f->number), kBytes);
    const size_t start = e.out.beginLength();
    for (size_t i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, static_cast<int>(i));
      writeScalar(e, f, lua_gettop(L));
      lua_pop(L, 1);
    }
    e.out.endLength(start);
    return;
  }
  for (size_t i = 1; i <= n; ++i) {
    lua_rawgeti(L, idx, static_cast<int>(i));
    encodeValue(e, f, lua_gettop(L));
    lua_pop(L, 1);
  }
}

void encodeField(Encoder& e, const Field* f, int idx) {
  lua_State* L = e.L;
  if (f->repeated) {
    if (lua_type(L, idx) != LUA_TTABLE) typeError(L, "table", f, idx);
    if (f->type != nullptr && f->type->isMap && f->kind == Kind::Message)
      encodeMap(e, f, idx);
    else
      encodeRepeated(e, f, idx);
    return;
  }
  // Zero values are dropped only where a reader cannot tell them from an unset field. With
  // presence, a zero carries meaning and is written.
  if (!f->presence && !e.S.options.encodeDefaults && isZero(e, f, idx)) return;
  encodeValue(e, f, idx);
}

// Finds the field a table key names. Field names are anchored in the state's environment, so a key
// equal to one is the same interned string: comparing addresses is enough.
const Field* fieldByKey(Encoder& e, const Type* t, const void* key) {
  auto& cache = t->keyCache;
  // The cache is rebuilt when the type's version has moved on, since its Field pointers and names
  // may no longer match.
  if (t->keyCacheVersion != t->version) {
    lua_State* L = e.L;
    cache.clear();
    lua_rawgeti(L, e.env, kEnvNames);
    for (const auto& f : t->fields) {
      lua_pushlstring(L, f->name.data(), f->name.size());
      // The address is taken while the string is on the stack. The rawset then stores the name as
      // a key in the kEnvNames table, which keeps the collector from freeing it and handing its
      // address to another string.
      cache.emplace_back(lua_tostring(L, -1), f.get());
      lua_pushboolean(L, 1);
      lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    // Sorted by address for the binary search below; up to eight fields are scanned in turn
    // instead.
    std::sort(cache.begin(), cache.end());
    t->keyCacheVersion = t->version;
  }
  if (cache.size() <= 8) {
    for (const auto& [k, f] : cache)
      if (k == key) return f;
    return nullptr;
  }
  // A null field pointer makes the probe sort no later than the entry with the same key, so
  // lower_bound lands on that entry if it exists.
  const auto it =
      std::lower_bound(cache.begin(), cache.end(), std::pair<const void*, const Field*>(key, nullptr));
  return it != cache.end() && it->first == key ? it->second : nullptr;
}

// Writes the fields of the table at idx without tag or length, which encodeValue adds for nested
// messages. It recurses through encodeField and encodeValue, and restores the stack top at the
// end.
void encodeBody(Encoder& e, const Type* t, int idx) {
  lua_State* L = e.L;
  if (++e.depth > kMaxDepth) luaL_error(L, "message nesting too deep in type '%s'", t->name.c_str() + 1);
  const int top = lua_gettop(L);
  idx = applyEncodeHook(e, t, idx);
  if (lua_type(L, idx) != LUA_TTABLE)
    luaL_error(L, "table expected for type '%s', got %s", t->name.c_str() + 1, luaL_typename(L, idx));
  // Each nesting level holds its own values on the Lua stack, so room is claimed per level, not
  // once.
  luaL_checkstack(L, 8, "message nesting too deep");
  // Walking the field list gives the same field order on every run; the other branch follows
  // lua_next, whose order is unspecified. Both read the table raw, without metamethods.
  if (e.S.options.encodeOrder) {
    for (const Field* f : t->ordered) {
      lua_pushlstring(L, f->name.data(), f->name.size());
      lua_rawget(L, idx);
      if (!lua_isnil(L, -1)) encodeField(e, f, lua_gettop(L));
      lua_pop(L, 1);
    }
  } else {
    lua_pushnil(L);
    while (lua_next(L, idx)) {
      // The type test must come first: lua_tostring would convert a number key in place and break
      // the traversal. Keys that name no field are skipped silently.
      if (lua_type(L, -2) == LUA_TSTRING) {
        const Field* f = fieldByKey(e, t, lua_tostring(L, -2));
        if (f != nullptr) encodeField(e, f, lua_gettop(L));
      }
      lua_pop(L, 1);
    }
  }
  lua_settop(L, top);
  // An error skips this line, which does no harm because the next encodeMessage call starts a new
  // Encoder at depth 0.
  --e.depth;
}

}  // namespace

// Appends the encoded message to out, without an outer tag or length. Both env and idx must be
// absolute stack indices, as values are pushed above them. When an error is raised, out keeps the
// bytes written so far.
void encodeMessage(lua_State* L, PbState& S, int env, const Type* t, int idx, Buffer& out) {
  Encoder e{L, S, env, out};
  encodeBody(e, t, idx);
}

}  // namespace korva::binding::pb
