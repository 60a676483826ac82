// Wire bytes to Lua tables: pb.decode, pb.unpack, the values a decoded message gets by default and the
// decode hooks.

#include "binding/pb/LuaPbState.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace korva::binding::pb {

namespace {

// Turns wire bytes into Lua tables by walking tags recursively. decodeMessage makes or reuses the
// table and calls decodeBody, which reads tags and hands each known field to decodeField; nested
// messages come back to decodeBody through pushMessage. Values travel on the Lua stack, where each
// push function leaves one value for its caller to store. Defaults are set before or after the
// fields are read, depending on the options, and the hook runs last, so it sees the finished
// message.
constexpr int kMaxDepth = 100;

struct Decoder {
  lua_State* L;
  PbState& S;
  int env;
  const uint8_t* begin;
  int arrayMeta;  // stack slots of the metatables of decoded lists and maps (nil when there is none)
  int mapMeta;
  bool unpack = false;  // pb.unpack: the outermost message gets no defaults and no hook
  int depth = 0;
  std::vector<const Type*> building;  // the default messages being made (decode_default_message)
};

int offsetOf(Decoder& d, const uint8_t* at) {
  return static_cast<int>(at - d.begin) + 1;
}

[[noreturn]] void wireError(Decoder& d, const char* what, const uint8_t* at) {
  luaL_error(d.L, "%s at offset %d", what, offsetOf(d, at));
  __builtin_unreachable();  // luaL_error does not return
}

const char* wireName(uint32_t wt) {
  static const char* const kNames[] = {"varint", "64bit", "bytes", "gstart", "gend", "32bit"};
  return wt < 6 ? kNames[wt] : "<unknown>";
}

const char* typeLabel(Kind kind) {
  switch (kind) {
    case Kind::None:
      return "<unknown>";
    case Kind::Message:
      return "message";
    case Kind::Enum:
      return "enum";
    case Kind::Group:
      return "group";
    default:
      return kindName(kind);
  }
}

bool isMessage(const Field* f) {
  return f->kind == Kind::Message || f->kind == Kind::Group || (f->kind == Kind::None && f->type != nullptr);
}

// A field of a type that was loaded and then cleared is skipped until the type is loaded again.
bool hidden(const Field* f) {
  return f->type != nullptr && f->type->cleared;
}

bool isMap(const Field* f) {
  return f->kind == Kind::Message && f->type != nullptr && f->type->isMap;
}

[[noreturn]] void mismatch(Decoder& d, const Field* f, uint32_t expected, uint32_t wt, const uint8_t* at) {
  luaL_error(d.L, "type mismatch for %sfield '%s' at offset %d, %s expected for type %s, got %s",
             f->repeated ? "repeated " : "", f->name.c_str(), offsetOf(d, at), wireName(expected),
             typeLabel(f->kind), wireName(wt));
  __builtin_unreachable();  // luaL_error does not return
}

// Reads a length-delimited value.
std::string_view readBytes(Decoder& d, Reader& r) {
  const uint8_t* at = r.p;
  uint64_t n = 0;
  if (!r.varint(n)) luaL_error(d.L, "invalid bytes length: 0 (at offset %d)", offsetOf(d, at));
  if (n > r.left()) {
    char length[24];
    std::snprintf(length, sizeof length, "%" PRIu64, n);
    luaL_error(d.L, "unfinished bytes (len %s at offset %d)", length, offsetOf(d, r.p));
  }
  const std::string_view bytes(reinterpret_cast<const char*>(r.p), static_cast<size_t>(n));
  r.p += n;
  return bytes;
}

// Skips the value of a field the message does not know; false when it cannot be read, which ends the
// message. A start-group tag whose group does not end is taken as a tag alone, and so is an end-group tag.
bool skipUnknown(Reader& r, uint32_t wt, uint64_t number) {
  if (wt == kGroupEnd) return true;
  if (wt == kGroupStart) {
    Reader group = r;
    if (number <= 0x1fffffff && group.skip(kGroupStart, static_cast<uint32_t>(number))) r = group;
    return true;
  }
  return r.skip(wt, 0);
}

// Calls t's decode hook on the value on top of the stack, replacing it by the hook's result unless that
// is nil.
void callHook(Decoder& d, const Type* t) {
  lua_State* L = d.L;
  if (!pushHook(L, d.env, kEnvHooks, t)) return;
  lua_pushvalue(L, -2);
  lua_call(L, 1, 1);
  if (lua_isnil(L, -1))
    lua_pop(L, 1);
  else
    lua_replace(L, -2);
}

void pushEnum(Decoder& d, const Field* f, uint64_t raw) {
  const auto v = static_cast<int32_t>(raw);
  const EnumValue* ev = f->type != nullptr ? f->type->value(v) : nullptr;
  if (ev == nullptr)
    pushWire64(d.L, raw, d.S.options.int64As);
  else if (d.S.options.enumAsValue)
    lua_pushnumber(d.L, v);
  else
    lua_pushlstring(d.L, ev->name.data(), ev->name.size());
  if (d.S.options.hooks && f->type != nullptr) callHook(d, f->type);
}

// Reads one scalar of f's kind (wire type already checked) and pushes it.
void pushScalar(Decoder& d, const Field* f, Reader& r) {
  lua_State* L = d.L;
  const uint8_t* at = r.p;
  uint64_t v = 0;
  uint32_t u = 0;
  switch (wireOf(f->kind)) {
    case kVarint:
      if (!r.varint(v)) wireError(d, "invalid varint value", at);
      break;
    case kFixed64:
      if (!r.fixed64(v)) wireError(d, "invalid fixed64 value", at);
      break;
    case kFixed32:
      if (!r.fixed32(u)) wireError(d, "invalid fixed32 value", at);
      v = u;
      break;
    default:
      break;
  }
  switch (f->kind) {
    case Kind::Double: {
      double x;
      std::memcpy(&x, &v, 8);
      lua_pushnumber(L, x);
      break;
    }
    case Kind::Float: {
      float x;
      const uint32_t bits = static_cast<uint32_t>(v);
      std::memcpy(&x, &bits, 4);
      lua_pushnumber(L, x);
      break;
    }
    case Kind::Int32:
    case Kind::Sfixed32:
      lua_pushnumber(L, static_cast<int32_t>(v));
      break;
    case Kind::Uint32:
    case Kind::Fixed32:
      lua_pushnumber(L, static_cast<uint32_t>(v));
      break;
    case Kind::Sint32:
      lua_pushnumber(L, unzigzag32(static_cast<uint32_t>(v)));
      break;
    case Kind::Int64:
    case Kind::Sfixed64:
      pushInt64(L, v, true, d.S.options.int64As);
      break;
    case Kind::Uint64:
    case Kind::Fixed64:
      pushInt64(L, v, false, d.S.options.int64As);
      break;
    case Kind::Sint64:
      pushInt64(L, static_cast<uint64_t>(unzigzag(v)), true, d.S.options.int64As);
      break;
    case Kind::Bool:
      lua_pushboolean(L, v != 0);
      break;
    case Kind::Enum:
      pushEnum(d, f, v);
      break;
    default:
      lua_pushnil(L);
      break;
  }
}

// Pushes a new table for a repeated field or map, with the metatable pb.defaults("*arr"/"*map") set.
void newList(Decoder& d, bool map) {
  lua_State* L = d.L;
  lua_createtable(L, 0, 0);
  const int meta = map ? d.mapMeta : d.arrayMeta;
  if (!lua_isnil(L, meta)) {
    lua_pushvalue(L, meta);
    lua_setmetatable(L, -2);
  }
}

// How the defaults of one message are given, as the options and the type say.
enum class Given : uint8_t { None, Values, UserValues, Metatable };

Given givenDefaults(Decoder& d, const Type* t, bool& userTable) {
  if (!usesDefaults(d.S, t)) return Given::None;
  if (d.S.options.defaults == Defaults::Metatable) return Given::Metatable;
  if (!d.S.userDefaults) return Given::Values;
  lua_State* L = d.L;
  lua_rawgeti(L, d.env, kEnvUserDefaults);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_rawget(L, -2);
  userTable = lua_istable(L, -1);
  lua_pop(L, 2);
  return userTable ? Given::UserValues : Given::Values;
}

// Pushes the table for a message of type t (the table at existing, or a new one) and gives it the
// default metatable when the options say so.
Given newMessage(Decoder& d, const Type* t, int existing) {
  lua_State* L = d.L;
  if (existing != 0)
    lua_pushvalue(L, existing);
  else
    lua_createtable(L, 0, static_cast<int>(t->fields.size()));
  bool user = false;
  const Given given = givenDefaults(d, t, user);
  if (given == Given::Metatable) {
    pushDefaults(L, d.S, d.env, t);
    lua_setmetatable(L, -2);
  }
  return given;
}

void fillMissing(Decoder& d, const Type* t, int table, Given given, uint64_t seen, bool existing);

// Pushes a message of type t made of defaults only (an absent field under decode_default_message, or
// pb.unpack's value of an absent message field).
void pushDefaultMessage(Decoder& d, const Type* t) {
  luaL_checkstack(d.L, 8, "message nesting too deep");
  const Given given = newMessage(d, t, 0);
  d.building.push_back(t);
  fillMissing(d, t, lua_gettop(d.L), given, 0, false);
  d.building.pop_back();
}

bool isBuilding(Decoder& d, const Type* t) {
  for (const Type* b : d.building)
    if (b == t) return true;
  return false;
}

// Gives the fields that decoding left absent what the options say: default values, empty lists (proto3
// and decode_default_array), default messages (decode_default_message; a type already being made stays
// absent, so recursive types end). seen has a bit for each of the first 64 fields decoding set; a table
// that held values before (existing) is checked key by key.
void fillMissing(Decoder& d, const Type* t, int table, Given given, uint64_t seen, bool existing) {
  lua_State* L = d.L;
  const Options& o = d.S.options;
  const bool lists = given != Given::None || o.decodeDefaultArray;
  if (given == Given::UserValues) {
    // The script's own default table: its entries fill what is absent.
    lua_rawgeti(L, d.env, kEnvUserDefaults);
    lua_pushlightuserdata(L, const_cast<Type*>(t));
    lua_rawget(L, -2);
    lua_remove(L, -2);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      lua_pushvalue(L, -2);
      lua_rawget(L, table);
      const bool present = !lua_isnil(L, -1);
      lua_pop(L, 1);
      const bool meta = lua_type(L, -2) == LUA_TSTRING && std::strcmp(lua_tostring(L, -2), "__index") == 0;
      if (present || meta) {
        lua_pop(L, 1);
        continue;
      }
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, table);
    }
    lua_pop(L, 1);
  }
  for (const auto& f : t->fields) {
    const bool message = !f->repeated && isMessage(f.get());
    if (f->repeated ? !lists
        : message   ? !o.decodeDefaultMessage || f->oneof >= 0 || f->type == nullptr || hidden(f.get())
                    : given != Given::Values || (f->presence && !f->hasDefault))
      continue;
    if (!existing && f->index < 64) {
      if ((seen >> f->index) & 1) continue;
    } else {
      lua_pushlstring(L, f->name.data(), f->name.size());
      lua_rawget(L, table);
      const bool present = !lua_isnil(L, -1);
      lua_pop(L, 1);
      if (present) continue;
    }
    if (message && (isBuilding(d, f->type) || d.building.size() >= kMaxDepth)) continue;
    lua_pushlstring(L, f->name.data(), f->name.size());
    if (f->repeated)
      newList(d, isMap(f.get()));
    else if (message)
      pushDefaultMessage(d, f->type);
    else
      pushFieldDefault(L, d.S, f.get());
    if (lua_isnil(L, -1))
      lua_pop(L, 2);
    else
      lua_rawset(L, table);
  }
}

void decodeBody(Decoder& d, const Type* t, Reader& r, int table, uint32_t group, Given given, bool existing);

// Decodes a nested message of f's type and pushes its new table (a message seen again replaces the
// one before). A type named but never loaded decodes as an empty message.
void pushMessage(Decoder& d, const Field* f, Reader& r, uint32_t wt) {
  const Type* t = f->type;
  if (wt == kGroupStart) {
    const Given given = newMessage(d, t, 0);
    decodeBody(d, t, r, lua_gettop(d.L), static_cast<uint32_t>(f->number), given, false);
  } else {
    const std::string_view bytes = readBytes(d, r);
    Reader sub(bytes.data(), bytes.size());
    const Given given = newMessage(d, t, 0);
    decodeBody(d, t, sub, lua_gettop(d.L), 0, given, false);
  }
}

// Reads one value of f (any kind but packed runs) and pushes it.
void pushValue(Decoder& d, const Field* f, Reader& r, uint32_t wt, const uint8_t* at) {
  if (isMessage(f)) {
    if (wt != kBytes && wt != kGroupStart)
      mismatch(d, f, f->kind == Kind::Group ? kGroupStart : kBytes, wt, at);
    pushMessage(d, f, r, wt);
    return;
  }
  const uint32_t expected = wireOf(f->kind);
  if (wt != expected) mismatch(d, f, expected, wt, at);
  if (f->kind == Kind::String || f->kind == Kind::Bytes) {
    const std::string_view s = readBytes(d, r);
    lua_pushlstring(d.L, s.data(), s.size());
  } else if (f->kind == Kind::None) {
    luaL_error(d.L, "unknown type <unknown> (%d)", static_cast<int>(f->kind));
  } else {
    pushScalar(d, f, r);
  }
}

// Pushes the value of a map entry's key or value that the entry left out.
void pushZero(Decoder& d, const Field* f) {
  if (isMessage(f)) {
    if (hidden(f) || f->type == nullptr)
      lua_pushnil(d.L);
    else
      pushDefaultMessage(d, f->type);
    return;
  }
  pushFieldDefault(d.L, d.S, f);
  if (!lua_isnil(d.L, -1)) return;
  lua_pop(d.L, 1);
  if (f->kind == Kind::String || f->kind == Kind::Bytes)
    lua_pushliteral(d.L, "");
  else if (f->kind == Kind::Bool)
    lua_pushboolean(d.L, 0);
  else if (f->kind == Kind::Enum)
    pushEnum(d, f, 0);
  else
    lua_pushnumber(d.L, 0);
}

// Pushes the table under f's name in the message table, making it when absent.
void listOf(Decoder& d, const Field* f, int table) {
  lua_State* L = d.L;
  lua_pushlstring(L, f->name.data(), f->name.size());
  lua_rawget(L, table);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  newList(d, isMap(f));
  lua_pushlstring(L, f->name.data(), f->name.size());
  lua_pushvalue(L, -2);
  lua_rawset(L, table);
}

void decodeMapEntry(Decoder& d, const Field* f, Reader& r, int table) {
  lua_State* L = d.L;
  const Type* entry = f->type;
  const Field* key = entry->field(1);
  const Field* value = entry->field(2);
  if (key == nullptr || value == nullptr) luaL_error(L, "type '%s' is not a map entry", entry->name.c_str());
  const std::string_view bytes = readBytes(d, r);
  Reader in(bytes.data(), bytes.size());
  listOf(d, f, table);
  const int map = lua_gettop(L);
  int keyIdx = 0;
  int valueIdx = 0;
  while (in.p < in.end) {
    uint64_t tag = 0;
    if (!in.varint(tag)) break;
    const uint8_t* at = in.p;
    const auto wt = static_cast<uint32_t>(tag & 7);
    const uint64_t number = tag >> 3;
    const Field* which = number == 1 ? key : number == 2 ? value : nullptr;
    if (which == nullptr || hidden(which)) {
      if (!skipUnknown(in, wt, number)) break;
      continue;
    }
    pushValue(d, which, in, wt, at);
    int& slot = number == 1 ? keyIdx : valueIdx;
    if (slot != 0)
      lua_replace(L, slot);
    else
      slot = lua_gettop(L);
  }
  if (keyIdx == 0) {
    pushZero(d, key);
    keyIdx = lua_gettop(L);
  }
  if (valueIdx == 0) {
    pushZero(d, value);
    valueIdx = lua_gettop(L);
  }
  if (!lua_isnil(L, keyIdx) && !lua_isnil(L, valueIdx)) {
    lua_pushvalue(L, keyIdx);
    lua_pushvalue(L, valueIdx);
    lua_rawset(L, map);
  }
  lua_settop(L, map - 1);
}

void decodeField(Decoder& d, const Field* f, Reader& r, uint32_t wt, const uint8_t* at, int table) {
  lua_State* L = d.L;
  if (!f->repeated) {
    lua_pushlstring(L, f->name.data(), f->name.size());
    pushValue(d, f, r, wt, at);
    lua_rawset(L, table);
    return;
  }
  if (isMap(f)) {
    if (wt != kBytes) mismatch(d, f, kBytes, wt, at);
    decodeMapEntry(d, f, r, table);
    return;
  }
  listOf(d, f, table);
  const int list = lua_gettop(L);
  int n = static_cast<int>(lua_objlen(L, list));
  if (wt == kBytes && isPackable(f->kind)) {
    const std::string_view bytes = readBytes(d, r);
    Reader in(bytes.data(), bytes.size());
    while (in.p < in.end) {
      pushScalar(d, f, in);
      lua_rawseti(L, list, ++n);
    }
  } else {
    pushValue(d, f, r, wt, at);
    lua_rawseti(L, list, n + 1);
  }
  lua_pop(L, 1);
}

// Reads the fields of one message into the table at table. An unreadable tag, or an unknown field whose
// value cannot be read, ends the message; a known field's bad value is an error.
void decodeBody(Decoder& d, const Type* t, Reader& r, int table, uint32_t group, Given given, bool existing) {
  lua_State* L = d.L;
  if (++d.depth > kMaxDepth) wireError(d, "message nesting too deep", r.p);
  luaL_checkstack(L, 12, "message nesting too deep");
  bool ended = group == 0;
  uint64_t seen = 0;
  while (r.p < r.end) {
    uint64_t tag = 0;
    if (!r.varint(tag)) break;
    const uint8_t* at = r.p;
    const auto wt = static_cast<uint32_t>(tag & 7);
    const uint64_t number = tag >> 3;
    if (group != 0 && wt == kGroupEnd && number == group) {
      ended = true;
      break;
    }
    const Field* f = number <= 0x7fffffff ? t->field(static_cast<int32_t>(number)) : nullptr;
    if (f == nullptr || hidden(f)) {
      if (!skipUnknown(r, wt, number)) break;
      continue;
    }
    decodeField(d, f, r, wt, at, table);
    if (f->index < 64) seen |= uint64_t{1} << f->index;
    if (f->oneof >= 0 && !f->repeated) {
      const std::string& oneof = t->oneofs[static_cast<size_t>(f->oneof)];
      lua_pushlstring(L, oneof.data(), oneof.size());
      lua_pushlstring(L, f->name.data(), f->name.size());
      lua_rawset(L, table);
    }
  }
  if (!ended) wireError(d, "unfinished group", r.p);
  const bool outer = d.unpack && d.depth == 1;
  if (!outer && (given != Given::None || d.S.options.decodeDefaultArray || d.S.options.decodeDefaultMessage))
    fillMissing(d, t, table, given, seen, existing);
  if (!outer && d.S.options.hooks) callHook(d, t);
  --d.depth;
}

// Runs a decode with the list metatables on the stack; leaves only the message table.
void decode(Decoder& d, const Type* t, std::string_view bytes, int tableIdx) {
  lua_State* L = d.L;
  Reader r(bytes.data(), bytes.size());
  const Given given = newMessage(d, t, tableIdx);
  decodeBody(d, t, r, lua_gettop(L), 0, given, tableIdx != 0);
  lua_replace(L, d.arrayMeta);
  lua_settop(L, d.arrayMeta);
}

Decoder makeDecoder(lua_State* L, PbState& S, int env, std::string_view bytes) {
  lua_rawgeti(L, env, kEnvArrayMeta);
  lua_rawgeti(L, env, kEnvMapMeta);
  const int top = lua_gettop(L);
  return Decoder{L, S, env, reinterpret_cast<const uint8_t*>(bytes.data()), top - 1, top};
}

}  // namespace

bool usesDefaults(const PbState& S, const Type* t) {
  switch (S.options.defaults) {
    case Defaults::Auto:
      return t->proto3;
    case Defaults::None:
      return false;
    default:
      return true;
  }
}

void decodeMessage(lua_State* L, PbState& S, int env, const Type* t, std::string_view bytes, int tableIdx) {
  Decoder d = makeDecoder(L, S, env, bytes);
  decode(d, t, bytes, tableIdx);
}

int unpackMessage(lua_State* L, PbState& S, int env, const Type* t, std::string_view bytes) {
  Decoder d = makeDecoder(L, S, env, bytes);
  d.unpack = true;
  decode(d, t, bytes, 0);
  const int table = lua_gettop(L);
  luaL_checkstack(L, static_cast<int>(t->ordered.size()) + 8, "too many fields to unpack");
  const bool defaults = usesDefaults(S, t);
  Decoder fill = makeDecoder(L, S, env, bytes);
  for (const Field* f : t->ordered) {
    lua_pushlstring(L, f->name.data(), f->name.size());
    lua_rawget(L, table);
    if (!lua_isnil(L, -1) || !defaults) continue;
    lua_pop(L, 1);
    // An absent field gives the value of one element: a message field an empty message of its type.
    if (isMessage(f) && f->type != nullptr && !hidden(f)) {
      pushDefaultMessage(fill, f->type);
    } else {
      pushFieldDefault(L, S, f);
      if (lua_isnil(L, -1) && f->repeated && !isMessage(f)) {
        lua_pop(L, 1);
        pushZero(fill, f);
      }
    }
  }
  // The values sit above the decoded table and the list metatables.
  return static_cast<int>(t->ordered.size());
}

}  // namespace korva::binding::pb
