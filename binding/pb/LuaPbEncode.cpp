// Lua tables to wire bytes: pb.encode, pb.pack and their helpers.

#include "binding/pb/LuaPbState.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

namespace korva::binding::pb {

namespace {

// Deepest nesting of messages encode and decode accept (tables that contain themselves stop here).
constexpr int kMaxDepth = 100;

struct Encoder {
  lua_State* L;
  PbState& S;
  int env;
  Buffer& out;
  const void* owner;  // the environment table: field-name strings are interned per Lua state
  int depth = 0;
  int packArg = 0;  // the pb.pack argument being encoded, which its errors name; 0 otherwise
};

// Raises an encode error; within pb.pack as an error of the argument being encoded.
[[noreturn]] void fail(Encoder& e, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* message = lua_pushvfstring(e.L, format, args);
  va_end(args);
  if (e.packArg > 0) luaL_argerror(e.L, e.packArg, message);
  lua_error(e.L);
  __builtin_unreachable();  // lua_error does not return
}

[[noreturn]] void typeError(Encoder& e, const char* expected, const Field* f, int idx) {
  fail(e, "%s expected for field '%s', got %s", expected, f->name.c_str(), luaL_typename(e.L, idx));
}

uint64_t integerOf(Encoder& e, const Field* f, int idx) {
  if (lua_type(e.L, idx) == LUA_TNUMBER) {
    // The usual case, inline.
    const double d = lua_tonumber(e.L, idx);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
      return static_cast<uint64_t>(static_cast<int64_t>(d));
  }
  uint64_t v = 0;
  switch (readInteger(e.L, idx, v)) {
    case IntRead::Ok:
      // The largest signed values decode as the double 2^63: they encode back as the largest value, not
      // as the wrapped smallest one.
      if ((f->kind == Kind::Int64 || f->kind == Kind::Sint64 || f->kind == Kind::Sfixed64) &&
          lua_type(e.L, idx) == LUA_TNUMBER && lua_tonumber(e.L, idx) >= 9223372036854775808.0)
        return static_cast<uint64_t>(INT64_MAX);
      return v;
    case IntRead::NoInteger:
      fail(e, "number has no integer representation for field '%s'", f->name.c_str());
    default:
      typeError(e, "number/'#number'", f, idx);
  }
}

double numberOf(Encoder& e, const Field* f, int idx) {
  lua_State* L = e.L;
  if (lua_type(L, idx) == LUA_TNUMBER) return lua_tonumber(L, idx);
  if (lua_type(L, idx) == LUA_TSTRING) {
    if (lua_isnumber(L, idx)) return lua_tonumber(L, idx);
    uint64_t v = 0;
    if (readInteger(L, idx, v) == IntRead::Ok) return static_cast<double>(static_cast<int64_t>(v));
  }
  typeError(e, "number", f, idx);
}

// Calls the encode hook of type t on the value at idx, if hooks are on and t has one; returns where
// the value to encode now is (idx itself, or a new stack slot).
int applyEncodeHook(Encoder& e, const Type* t, int idx) {
  if (!e.S.options.encodeHooks) return idx;
  lua_State* L = e.L;
  if (!pushHook(L, e.env, kEnvEncodeHooks, t)) return idx;
  lua_pushvalue(L, idx);
  lua_call(L, 1, 1);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return idx;
  }
  return lua_gettop(L);
}

int32_t enumOf(Encoder& e, const Field* f, int idx) {
  lua_State* L = e.L;
  const Type* t = f->type;
  const int top = lua_gettop(L);
  if (t != nullptr) idx = applyEncodeHook(e, t, idx);
  uint64_t number = 0;
  if (lua_type(L, idx) == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    const EnumValue* v = t != nullptr && t->defined ? t->value(std::string_view(s, n)) : nullptr;
    if (v != nullptr) {
      number = static_cast<uint64_t>(static_cast<int64_t>(v->number));
    } else if (readInteger(L, idx, number) != IntRead::Ok) {
      fail(e, "can not encode unknown enum '%s' at field '%s'", s, f->name.c_str());
    }
  } else if (lua_type(L, idx) == LUA_TNUMBER) {
    number = integerOf(e, f, idx);
  } else {
    fail(e, "number/string expected at enum field '%s', got %s", f->name.c_str(), luaL_typename(L, idx));
  }
  lua_settop(L, top);
  return static_cast<int32_t>(number);
}

// A string or bytes value: a string, or the contents of a pb.Buffer or pb.Slice (numbers are refused).
std::string_view bytesOf(Encoder& e, const Field* f, int idx) {
  const int type = lua_type(e.L, idx);
  if (type == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(e.L, idx, &n);
    return {s, n};
  }
  std::string_view s;
  if (type == LUA_TNUMBER || !testData(e.L, idx, s)) typeError(e, "string", f, idx);
  return s;
}

// The bits a scalar value is written with: integers as their (sign-extended or zigzagged) 64-bit
// value, floating point numbers as their bit pattern, bools by Lua truthiness (0 is true).
uint64_t scalarBits(Encoder& e, const Field* f, int idx) {
  switch (f->kind) {
    case Kind::Double: {
      const double d = numberOf(e, f, idx);
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      return bits;
    }
    case Kind::Float: {
      const float d = static_cast<float>(numberOf(e, f, idx));
      uint32_t bits;
      std::memcpy(&bits, &d, 4);
      return bits;
    }
    case Kind::Int32:
      return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(integerOf(e, f, idx))));
    case Kind::Uint32:
    case Kind::Fixed32:
    case Kind::Sfixed32:
      return static_cast<uint32_t>(integerOf(e, f, idx));
    case Kind::Sint32:
      return zigzag32(static_cast<int32_t>(integerOf(e, f, idx)));
    case Kind::Sint64:
      return zigzag(static_cast<int64_t>(integerOf(e, f, idx)));
    case Kind::Bool:
      return lua_toboolean(e.L, idx) ? 1 : 0;
    case Kind::Enum:
      return static_cast<uint64_t>(static_cast<int64_t>(enumOf(e, f, idx)));
    default:  // the 64-bit integers
      return integerOf(e, f, idx);
  }
}

void writeBits(Buffer& out, Kind kind, uint64_t bits) {
  switch (wireOf(kind)) {
    case kFixed64:
      out.fixed64(bits);
      break;
    case kFixed32:
      out.fixed32(static_cast<uint32_t>(bits));
      break;
    default:
      out.varint(bits);
      break;
  }
}

void writeBytes(Encoder& e, const Field* f, std::string_view s) {
  Buffer& out = e.out;
  out.tag(static_cast<uint32_t>(f->number), kBytes);
  out.varint(s.size());
  if (s.data() >= out.data() && s.data() < out.data() + out.size()) {
    // The bytes of the buffer being written to (pb.encode(T, {data = b}, b)): appending may move them.
    const std::string copy(s);
    out.append(copy.data(), copy.size());
  } else {
    out.append(s.data(), s.size());
  }
}

// A field of a type that was loaded and then cleared is left out until the type is loaded again.
bool hidden(const Field* f) {
  return f->type != nullptr && f->type->cleared;
}

void encodeBody(Encoder& e, const Type* t, int idx, const Field* via);

// Writes one message value of f (its table at idx) with its tag. A type named but never loaded writes
// an empty message.
void writeMessage(Encoder& e, const Field* f, int idx) {
  const Type* t = f->type;
  if (t == nullptr) fail(e, "unknown type <unknown> (%d)", static_cast<int>(f->kind));
  Buffer& out = e.out;
  if (f->kind == Kind::Group) {
    out.tag(static_cast<uint32_t>(f->number), kGroupStart);
    if (t->defined) encodeBody(e, t, idx, f);
    out.tag(static_cast<uint32_t>(f->number), kGroupEnd);
    return;
  }
  out.tag(static_cast<uint32_t>(f->number), kBytes);
  const size_t start = out.beginLength();
  if (t->defined)
    encodeBody(e, t, idx, f);
  else if (lua_type(e.L, idx) != LUA_TTABLE)
    fail(e, "table expected at field '%s', got %s", f->name.c_str(), luaL_typename(e.L, idx));
  out.endLength(start);
}

bool isMessage(const Field* f) {
  return f->kind == Kind::Message || f->kind == Kind::Group || (f->kind == Kind::None && f->type != nullptr);
}

// Writes one value of f with its tag, whatever its value (repeated elements, map keys and values).
void writeValue(Encoder& e, const Field* f, int idx) {
  if (hidden(f)) return;
  if (isMessage(f)) {
    writeMessage(e, f, idx);
  } else if (f->kind == Kind::String || f->kind == Kind::Bytes) {
    writeBytes(e, f, bytesOf(e, f, idx));
  } else if (f->kind == Kind::None) {
    fail(e, "unknown type <unknown> (%d)", static_cast<int>(f->kind));
  } else {
    const uint64_t bits = scalarBits(e, f, idx);
    e.out.tag(static_cast<uint32_t>(f->number), wireOf(f->kind));
    writeBits(e.out, f->kind, bits);
  }
}

// A singular field: fields without presence (proto3) leave their zero value out unless asked not to.
void writeSingular(Encoder& e, const Field* f, int idx) {
  const bool skipZero = !f->presence && !e.S.options.encodeDefaults;
  if (!skipZero || isMessage(f) || f->kind == Kind::None) {
    writeValue(e, f, idx);
  } else if (f->kind == Kind::String || f->kind == Kind::Bytes) {
    const std::string_view s = bytesOf(e, f, idx);
    if (!s.empty()) writeBytes(e, f, s);
  } else {
    const uint64_t bits = scalarBits(e, f, idx);
    if (bits == 0) return;
    e.out.tag(static_cast<uint32_t>(f->number), wireOf(f->kind));
    writeBits(e.out, f->kind, bits);
  }
}

void encodeMap(Encoder& e, const Field* f, int idx) {
  lua_State* L = e.L;
  const Type* entry = f->type;
  const Field* key = entry->field(1);
  const Field* value = entry->field(2);
  if (key == nullptr || value == nullptr) fail(e, "type '%s' is not a map entry", entry->name.c_str());
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    // A copy of the key: converting a number key to a string in place would derail lua_next.
    lua_pushvalue(L, -2);
    const int top = lua_gettop(L);
    e.out.tag(static_cast<uint32_t>(f->number), kBytes);
    const size_t start = e.out.beginLength();
    writeValue(e, key, top);
    writeValue(e, value, top - 1);
    e.out.endLength(start);
    lua_pop(L, 2);
  }
}

void encodeRepeated(Encoder& e, const Type* owner, const Field* f, int idx) {
  lua_State* L = e.L;
  const size_t n = lua_objlen(L, idx);
  if (f->packed) {
    // An empty list is written as an empty run in proto2, where an absent field decodes as absent.
    if (n == 0 && owner->proto3) return;
    e.out.tag(static_cast<uint32_t>(f->number), kBytes);
    const size_t start = e.out.beginLength();
    for (size_t i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, static_cast<int>(i));
      writeBits(e.out, f->kind, scalarBits(e, f, lua_gettop(L)));
      lua_pop(L, 1);
    }
    e.out.endLength(start);
    return;
  }
  for (size_t i = 1; i <= n; ++i) {
    lua_rawgeti(L, idx, static_cast<int>(i));
    writeValue(e, f, lua_gettop(L));
    lua_pop(L, 1);
  }
}

void encodeField(Encoder& e, const Type* owner, const Field* f, int idx) {
  if (hidden(f)) return;
  if (!f->repeated) {
    writeSingular(e, f, idx);
    return;
  }
  if (lua_type(e.L, idx) != LUA_TTABLE)
    fail(e, "table expected at field '%s', got %s", f->name.c_str(), luaL_typename(e.L, idx));
  if (f->kind == Kind::Message && f->type != nullptr && f->type->isMap)
    encodeMap(e, f, idx);
  else
    encodeRepeated(e, owner, f, idx);
}

// Finds the field a table key names. Field names are anchored in the state's environment, so a key
// equal to one is the same interned string: comparing addresses is enough.
const Field* fieldByKey(Encoder& e, const Type* t, const void* key) {
  auto& cache = t->keyCache;
  if (t->keyCacheVersion != t->version || t->keyCacheOwner != e.owner) {
    lua_State* L = e.L;
    cache.clear();
    lua_rawgeti(L, e.env, kEnvNames);
    for (const auto& f : t->fields) {
      lua_pushlstring(L, f->name.data(), f->name.size());
      cache.emplace_back(lua_tostring(L, -1), f.get());
      lua_pushboolean(L, 1);
      lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    std::sort(cache.begin(), cache.end());
    t->keyCacheVersion = t->version;
    t->keyCacheOwner = e.owner;
  }
  if (cache.size() <= 8) {
    for (const auto& [k, f] : cache)
      if (k == key) return f;
    return nullptr;
  }
  const auto it =
      std::lower_bound(cache.begin(), cache.end(), std::pair<const void*, const Field*>(key, nullptr));
  return it != cache.end() && it->first == key ? it->second : nullptr;
}

// Encodes the fields of the message at idx (after t's encode hook); via is the field it is the value
// of, or nullptr for the outermost message.
void encodeBody(Encoder& e, const Type* t, int idx, const Field* via) {
  lua_State* L = e.L;
  if (++e.depth > kMaxDepth) fail(e, "message nesting too deep in type '%s'", t->name.c_str() + 1);
  const int top = lua_gettop(L);
  idx = applyEncodeHook(e, t, idx);
  if (lua_type(L, idx) != LUA_TTABLE) {
    if (via != nullptr)
      fail(e, "table expected at field '%s', got %s", via->name.c_str(), luaL_typename(L, idx));
    fail(e, "table expected for type '%s', got %s", t->name.c_str() + 1, luaL_typename(L, idx));
  }
  luaL_checkstack(L, 8, "message nesting too deep");
  if (e.S.options.encodeOrder) {
    for (const Field* f : t->ordered) {
      lua_pushlstring(L, f->name.data(), f->name.size());
      lua_rawget(L, idx);
      if (!lua_isnil(L, -1)) encodeField(e, t, f, lua_gettop(L));
      lua_pop(L, 1);
    }
  } else {
    lua_pushnil(L);
    while (lua_next(L, idx)) {
      if (lua_type(L, -2) == LUA_TSTRING) {
        const Field* f = fieldByKey(e, t, lua_tostring(L, -2));
        if (f != nullptr) encodeField(e, t, f, lua_gettop(L));
      }
      lua_pop(L, 1);
    }
  }
  lua_settop(L, top);
  --e.depth;
}

}  // namespace

void encodeMessage(lua_State* L, PbState& S, int env, const Type* t, int idx, Buffer& out) {
  Encoder e{L, S, env, out, lua_topointer(L, env)};
  encodeBody(e, t, idx, nullptr);
}

void encodeFields(lua_State* L, PbState& S, int env, const Type* t, int first, int last, Buffer& out) {
  Encoder e{L, S, env, out, lua_topointer(L, env)};
  for (size_t i = 0; i < t->ordered.size(); ++i) {
    const int arg = first + static_cast<int>(i);
    if (arg > last) break;
    if (lua_isnil(L, arg)) continue;
    e.packArg = arg;
    encodeField(e, t, t->ordered[i], arg);
  }
}

}  // namespace korva::binding::pb
