// Wire bytes to Lua tables: pb.decode, the default tables and the decode hooks.

#include "binding/pb/LuaPbState.h"

#include <cstring>
#include <string>

namespace korva::binding::pb {

namespace {

// Turns wire bytes into Lua tables by walking tags recursively. decodeMessage makes or reuses the
// table and calls decodeBody, which reads tags and hands each known field to decodeField; nested
// messages come back to decodeBody through pushMessage. Values travel on the Lua stack, where each
// push function leaves one value for its caller to store. Defaults are set before or after the
// fields are read, depending on the options, and the hook runs last, so it sees the finished
// message.
constexpr int kMaxDepth = 100;

// State shared by all levels of one decode. env is the stack index of the table that holds user
// defaults, metatables and hooks. begin stays at the start of the outermost input, so error
// offsets in nested messages count from there too.
struct Decoder {
  lua_State* L;
  PbState& S;
  int env;
  const uint8_t* begin;
  int depth = 0;
};

[[noreturn]] void wireError(Decoder& d, const char* what, const uint8_t* at) {
  // Offsets are one-based like Lua string positions: a fault at the first byte is reported as
  // offset 1.
  luaL_error(d.L, "%s at offset %d", what, static_cast<int>(at - d.begin) + 1);
  __builtin_unreachable();  // luaL_error does not return
}

const char* wireName(uint32_t wt) {
  static const char* const kNames[] = {"varint", "64bit", "bytes", "gstart", "gend", "32bit"};
  return wt < 6 ? kNames[wt] : "unknown";
}

// Gives the wire type of a single unpacked value. Kinds not listed count as varint, including
// None, which pushValue rejects before it asks.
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

[[noreturn]] void mismatch(Decoder& d, const Field* f, uint32_t wt, const uint8_t* at) {
  const char* kind = kindName(f->kind);
  luaL_error(d.L, "type mismatch for field '%s' at offset %d, %s expected for type %s, got %s",
             f->name.c_str(), static_cast<int>(at - d.begin) + 1, wireName(wireOf(f->kind)),
             kind ? kind : f->typeName.c_str(), wireName(wt));
  __builtin_unreachable();  // luaL_error does not return
}

// Pushes the name of an enum value, or the number itself when the options ask for it, the enum
// type is not linked, or no name is known for it.
void pushEnum(Decoder& d, const Field* f, int32_t v) {
  if (!d.S.options.enumAsValue && f->type != nullptr) {
    const EnumValue* ev = f->type->value(v);
    if (ev != nullptr) {
      lua_pushlstring(d.L, ev->name.data(), ev->name.size());
      return;
    }
  }
  lua_pushnumber(d.L, v);
}

// Reads one scalar of f's kind (wire type already checked) and pushes it.
void pushScalar(Decoder& d, const Field* f, Reader& r) {
  lua_State* L = d.L;
  const uint8_t* at = r.p;
  uint64_t v = 0;
  uint32_t u = 0;
  // The first switch reads the raw bits according to the wire type, and the second gives them
  // their meaning by kind. Four-byte values are widened into v so that the second needs only one
  // source.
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
      // Only the low 32 bits count: a negative int32 arrives as a ten-byte varint, and the cast
      // brings -1 back from it.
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
      pushEnum(d, f, static_cast<int32_t>(v));
      break;
    default:
      lua_pushnil(L);
      break;
  }
}

// A field can refer to a type that is known by name but not loaded yet, so this is checked on use
// and raises a Lua error.
const Type* messageType(Decoder& d, const Field* f) {
  if (f->type == nullptr || !f->type->defined || f->type->isEnum)
    luaL_error(d.L, "type '%s' does not exists",
               (f->relativeName.empty() ? f->typeName : f->relativeName).c_str());
  return f->type;
}

void decodeBody(Decoder& d, const Type* t, Reader& r, int table, uint32_t group, bool fillLater,
                bool existing);

// Sets the default of every field with one that the message table lacks. seen has a bit for each of the
// first 64 fields that decoding set; a table that held values before (existing) is checked key by key.
void fillDefaults(Decoder& d, const Type* t, int table, uint64_t seen, bool existing) {
  lua_State* L = d.L;
  for (const auto& f : t->fields) {
    // Lists are left to fillAbsent. A field with presence stays nil when absent, so that scripts
    // can tell, unless the schema gives it an explicit default.
    if (f->repeated || (f->presence && !f->hasDefault)) continue;
    // The bit test saves a table lookup: once the field with index 3 was read, bit 3 of seen is
    // set and the field is skipped. Later indexes have no bit and are looked up.
    if (!existing && f->index < 64) {
      if ((seen >> f->index) & 1) continue;
    } else {
      lua_pushlstring(L, f->name.data(), f->name.size());
      lua_rawget(L, table);
      const bool present = !lua_isnil(L, -1);
      lua_pop(L, 1);
      if (present) continue;
    }
    lua_pushlstring(L, f->name.data(), f->name.size());
    pushFieldDefault(L, d.S, f.get());
    // With no default to set, both the nil and the key pushed before it must go.
    if (lua_isnil(L, -1))
      lua_pop(L, 2);
    else
      lua_rawset(L, table);
  }
}

// True when the script set its own default table for t (pb.defaults(type, table)).
bool hasUserDefaults(Decoder& d, const Type* t) {
  lua_State* L = d.L;
  lua_rawgeti(L, d.env, kEnvUserDefaults);
  // The per-type tables in env are keyed by the address of the Type.
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_rawget(L, -2);
  const bool found = lua_istable(L, -1);
  lua_pop(L, 2);
  return found;
}

// Pushes a new table for a message of type t, holding its defaults as the options ask. Returns true
// when the defaults are still to be set once decoding is done (fillDefaults): cheaper than copying
// them first and overwriting most.
bool newMessage(Decoder& d, const Type* t, int existing) {
  lua_State* L = d.L;
  // Either way the message table is now on top of the stack, which the relative indexes below
  // count on.
  if (existing != 0)
    lua_pushvalue(L, existing);
  else
    lua_createtable(L, 0, static_cast<int>(t->fields.size()));
  Defaults mode = d.S.options.defaults;
  // Auto means defaults are filled in for proto3 types and left out for others.
  if (mode == Defaults::Auto) mode = t->proto3 ? Defaults::Use : Defaults::None;
  if (mode == Defaults::Use && !hasUserDefaults(d, t)) return true;
  if (mode == Defaults::Use) {
    // Defaults set by the script are copied before decoding, so values read from the wire then
    // overwrite them.
    pushDefaults(L, d.S, d.env, t);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      if (existing != 0) {
        // A table that already holds values (a message seen before, or one given to decode into)
        // keeps them.
        lua_pushvalue(L, -2);
        lua_rawget(L, -5);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (present) {
          // Drops the value but keeps the key, which lua_next needs to go on.
          lua_pop(L, 1);
          continue;
        }
      }
      lua_pushvalue(L, -2);
      lua_pushvalue(L, -2);
      lua_rawset(L, -6);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  } else if (mode == Defaults::Metatable) {
    // One metatable per type is made on first use and kept in env. Its __index is the default
    // table, so reading an absent field gives the default while the message itself holds only what
    // was decoded.
    lua_rawgeti(L, d.env, kEnvMetatables);
    lua_pushlightuserdata(L, const_cast<Type*>(t));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_createtable(L, 0, 1);
      pushDefaults(L, d.S, d.env, t);
      lua_setfield(L, -2, "__index");
      lua_pushlightuserdata(L, const_cast<Type*>(t));
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_setmetatable(L, -3);
    lua_pop(L, 1);
  }
  return false;
}

// Pushes a new table for a repeated field or map, with the metatable pb.defaults("*array"/"*map") set.
void newList(Decoder& d, bool map) {
  lua_State* L = d.L;
  lua_newtable(L);
  lua_rawgeti(L, d.env, map ? kEnvMapMeta : kEnvArrayMeta);
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
}

// Pushes the table under f's name in the message table, making it when absent.
void listOf(Decoder& d, const Field* f, int table, bool map) {
  lua_State* L = d.L;
  lua_pushlstring(L, f->name.data(), f->name.size());
  lua_rawget(L, table);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  newList(d, map);
  lua_pushlstring(L, f->name.data(), f->name.size());
  lua_pushvalue(L, -2);
  lua_rawset(L, table);
}

// Expects the finished message on top of the stack. A result other than nil takes its place there,
// so the caller stores that instead; an error in the hook ends the whole decode.
void callHook(Decoder& d, const Type* t) {
  lua_State* L = d.L;
  lua_rawgeti(L, d.env, kEnvHooks);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, -2);
  lua_call(L, 1, 1);
  if (lua_isnil(L, -1))
    lua_pop(L, 1);
  else
    lua_replace(L, -2);
}

// Decodes the bytes of a nested message of f's type and pushes its table; a table already under the
// field's name (the same field seen before) is merged into.
void pushMessage(Decoder& d, const Field* f, Reader& r, int table, const uint8_t* at, uint32_t wt) {
  lua_State* L = d.L;
  const Type* t = messageType(d, f);
  int existing = 0;
  // Callers pass table 0 for list elements and map entries, which are separate messages and must
  // not be merged.
  if (table != 0 && !f->repeated) {
    lua_pushlstring(L, f->name.data(), f->name.size());
    lua_rawget(L, table);
    if (lua_istable(L, -1))
      existing = lua_gettop(L);
    else
      lua_pop(L, 1);
  }
  // A group has no length, so it is read from the same reader up to its end tag. A
  // length-delimited message gets its own reader, which keeps it from running into the bytes after
  // it. The wire type decides, not the declared kind.
  if (wt == kGroupStart) {
    const bool later = newMessage(d, t, existing);
    decodeBody(d, t, r, lua_gettop(L), static_cast<uint32_t>(f->number), later, existing != 0);
  } else {
    std::string_view bytes;
    if (!r.bytes(bytes)) wireError(d, "invalid bytes length", at);
    Reader sub(bytes.data(), bytes.size());
    const bool later = newMessage(d, t, existing);
    decodeBody(d, t, sub, lua_gettop(L), 0, later, existing != 0);
  }
  // Removes the lookup result below the message, so that exactly one value is left above the
  // caller's key.
  if (existing != 0) lua_remove(L, existing);
}

// Reads one value of f (any kind but packed runs) and pushes it.
void pushValue(Decoder& d, const Field* f, Reader& r, uint32_t wt, const uint8_t* at, int table) {
  if (f->kind == Kind::Message || f->kind == Kind::Group) {
    if (wt != kBytes && wt != kGroupStart) mismatch(d, f, wt, at);
    pushMessage(d, f, r, table, at, wt);
    return;
  }
  if (f->kind == Kind::String || f->kind == Kind::Bytes) {
    if (wt != kBytes) mismatch(d, f, wt, at);
    std::string_view s;
    if (!r.bytes(s)) wireError(d, "invalid bytes length", at);
    lua_pushlstring(d.L, s.data(), s.size());
    return;
  }
  if (f->kind == Kind::None)
    luaL_error(d.L, "type '%s' does not exists",
               (f->relativeName.empty() ? f->typeName : f->relativeName).c_str());
  if (wt != wireOf(f->kind)) mismatch(d, f, wt, at);
  pushScalar(d, f, r);
}

// Supplies the key or value that a map entry left out, since writers may omit zero values: an
// entry with only the key "a" and an int32 value gives a = 0.
void pushZero(Decoder& d, const Field* f) {
  if (f->kind == Kind::Message) {
    const Type* t = messageType(d, f);
    if (newMessage(d, t, 0)) fillDefaults(d, t, lua_gettop(d.L), 0, false);
    return;
  }
  // Without a default from the schema, the zero of the kind is pushed, as a nil key could not be
  // stored.
  pushFieldDefault(d.L, d.S, f);
  if (lua_isnil(d.L, -1)) {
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
}

// Reads a map entry, a small message with the key as field 1 and the value as field 2, straight
// into the map table. No table is made for the entry and no hook runs for it.
void decodeMapEntry(Decoder& d, const Field* f, Reader& r, int table, const uint8_t* at) {
  lua_State* L = d.L;
  const Type* entry = messageType(d, f);
  const Field* key = entry->field(1);
  const Field* value = entry->field(2);
  if (key == nullptr || value == nullptr) luaL_error(L, "type '%s' is not a map entry", entry->name.c_str());
  std::string_view bytes;
  if (!r.bytes(bytes)) wireError(d, "invalid bytes length", at);
  Reader in(bytes.data(), bytes.size());
  listOf(d, f, table, true);
  const int map = lua_gettop(L);
  // Stack indexes of the key and value read so far, with 0 for not seen. They may come in either
  // order.
  int keyIdx = 0;
  int valueIdx = 0;
  while (in.p < in.end) {
    const uint8_t* tagAt = in.p;
    uint64_t tag = 0;
    if (!in.varint(tag)) wireError(d, "invalid varint value", tagAt);
    const uint32_t wt = static_cast<uint32_t>(tag & 7);
    const uint64_t number = tag >> 3;
    if (number == 1 || number == 2) {
      const Field* which = number == 1 ? key : value;
      pushValue(d, which, in, wt, tagAt, 0);
      int& slot = number == 1 ? keyIdx : valueIdx;
      if (slot != 0)
        lua_replace(L, slot);
      else
        slot = lua_gettop(L);
    } else if (number == 0 || !in.skip(wt, static_cast<uint32_t>(number))) {
      wireError(d, "invalid tag", tagAt);
    }
  }
  if (keyIdx == 0) {
    pushZero(d, key);
    keyIdx = lua_gettop(L);
  }
  if (valueIdx == 0) {
    pushZero(d, value);
    valueIdx = lua_gettop(L);
  }
  lua_pushvalue(L, keyIdx);
  lua_pushvalue(L, valueIdx);
  // An entry with a key seen before replaces the earlier value as a whole.
  lua_rawset(L, map);
  // Drops the map table and everything above it, including the key and value slots.
  lua_settop(L, map - 1);
}

void decodeField(Decoder& d, const Field* f, Reader& r, uint32_t wt, const uint8_t* at, int table) {
  lua_State* L = d.L;
  if (f->repeated) {
    if (f->kind == Kind::Message && f->type != nullptr && f->type->isMap) {
      if (wt != kBytes) mismatch(d, f, wt, at);
      decodeMapEntry(d, f, r, table, at);
      return;
    }
    listOf(d, f, table, false);
    const int list = lua_gettop(L);
    // New elements go after those already there, whether from earlier in the input or from the
    // table decoded into.
    int n = static_cast<int>(lua_objlen(L, list));
    // Packed and unpacked forms are both accepted, however the field is declared. With two
    // elements present, a packed run of three fills positions 3 to 5.
    if (wt == kBytes && isPackable(f->kind)) {
      std::string_view bytes;
      if (!r.bytes(bytes)) wireError(d, "invalid bytes length", at);
      Reader in(bytes.data(), bytes.size());
      while (in.p < in.end) {
        pushScalar(d, f, in);
        lua_rawseti(L, list, ++n);
      }
    } else {
      pushValue(d, f, r, wt, at, 0);
      lua_rawseti(L, list, n + 1);
    }
    lua_pop(L, 1);
    return;
  }
  // The key goes first because lua_rawset wants it below the value; pushValue adds exactly one
  // value on top of it.
  lua_pushlstring(L, f->name.data(), f->name.size());
  pushValue(d, f, r, wt, at, table);
  lua_rawset(L, table);
}

// Adds empty tables for absent lists and messages when the options ask for them. A message made
// here gets its field defaults but is not passed to fillAbsent itself, so a type that contains
// itself does not recurse without end.
void fillAbsent(Decoder& d, const Type* t, int table) {
  lua_State* L = d.L;
  const Options& o = d.S.options;
  for (const auto& f : t->fields) {
    const bool list = f->repeated && o.decodeDefaultArray;
    // Oneof members are left out, because creating one would make it look as if it had been
    // chosen.
    const bool message = !f->repeated && f->kind == Kind::Message && o.decodeDefaultMessage && f->oneof < 0;
    if (!list && !message) continue;
    lua_pushlstring(L, f->name.data(), f->name.size());
    lua_rawget(L, table);
    const bool absent = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!absent) continue;
    lua_pushlstring(L, f->name.data(), f->name.size());
    if (list) {
      newList(d, f->kind == Kind::Message && f->type != nullptr && f->type->isMap);
    } else {
      // A missing type is no error here, since the input did not use the field; only the pushed
      // name has to be dropped.
      if (f->type == nullptr || !f->type->defined) {
        lua_pop(L, 1);
        continue;
      }
      if (newMessage(d, f->type, 0)) fillDefaults(d, f->type, lua_gettop(L), 0, false);
    }
    lua_rawset(L, table);
  }
}

// Reads fields until the reader ends or, when group is not 0, until the end tag with that field
// number. The message table must be on top of the stack at index table, because callHook works on
// the top value. fillLater is the result of newMessage.
void decodeBody(Decoder& d, const Type* t, Reader& r, int table, uint32_t group, bool fillLater,
                bool existing) {
  lua_State* L = d.L;
  // Counts the outermost message as level 1, so level 101 is refused. This bounds the C++
  // recursion on deeply nested input.
  if (++d.depth > kMaxDepth) wireError(d, "message nesting too deep", r.p);
  // Each level keeps values on the Lua stack while inner ones are decoded, so room is reserved
  // anew at each level.
  luaL_checkstack(L, 12, "message nesting too deep");
  bool ended = group == 0;
  uint64_t seen = 0;
  while (r.p < r.end) {
    const uint8_t* at = r.p;
    uint64_t tag = 0;
    if (!r.varint(tag)) wireError(d, "invalid varint value", at);
    // The low three bits are the wire type and the rest is the field number: a tag of 18 gives
    // wire type 2 and field 2.
    const uint32_t wt = static_cast<uint32_t>(tag & 7);
    const uint64_t number = tag >> 3;
    // 0x1fffffff is the largest field number that protobuf allows.
    if (number == 0 || number > 0x1fffffff) wireError(d, "invalid tag", at);
    if (wt == kGroupEnd) {
      if (group == 0 || number != group) wireError(d, "unexpected end of group", at);
      ended = true;
      break;
    }
    const Field* f = t->field(static_cast<int32_t>(number));
    if (f == nullptr) {
      // Unknown fields are skipped and leave nothing in the table, so data written with a newer
      // schema still decodes.
      if (!r.skip(wt, static_cast<uint32_t>(number))) wireError(d, "invalid value of an unknown field", at);
      continue;
    }
    decodeField(d, f, r, wt, at, table);
    if (!f->repeated && f->index < 64) seen |= uint64_t{1} << f->index;
    if (f->oneof >= 0 && !f->repeated) {
      const std::string& oneof = t->oneofs[static_cast<size_t>(f->oneof)];
      // Stores the name of the member under the name of the oneof, so scripts can see which one
      // was set; the last one read wins.
      lua_pushlstring(L, oneof.data(), oneof.size());
      lua_pushlstring(L, f->name.data(), f->name.size());
      lua_rawset(L, table);
    }
  }
  // The input ran out before the group's end tag.
  if (!ended) wireError(d, "unfinished group", r.p);
  if (fillLater) fillDefaults(d, t, table, seen, existing);
  if (d.S.options.decodeDefaultArray || d.S.options.decodeDefaultMessage) fillAbsent(d, t, table);
  if (d.S.options.hooks) callHook(d, t);
  --d.depth;
}

}  // namespace

// Leaves the message, or what its hook returned, on top of the stack. A tableIdx of 0 makes a new
// table; otherwise the table at that index is decoded into. The bytes must stay in place until
// this returns, even while hooks run.
void decodeMessage(lua_State* L, PbState& S, int env, const Type* t, std::string_view bytes, int tableIdx) {
  Decoder d{L, S, env, reinterpret_cast<const uint8_t*>(bytes.data())};
  Reader r(bytes.data(), bytes.size());
  const bool later = newMessage(d, t, tableIdx);
  decodeBody(d, t, r, lua_gettop(L), 0, later, tableIdx != 0);
}

}  // namespace korva::binding::pb
