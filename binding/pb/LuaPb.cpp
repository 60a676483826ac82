// The "pb" module table: loading schemas, encode and decode, type information, options, hooks,
// defaults and states.

#include "binding/pb/LuaPb.h"

#include "binding/pb/LuaPbState.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>

namespace korva::binding::pb {

namespace {

// Their addresses are registry keys: the current state's userdata; this Lua state's own state while
// the shared one is in use; this Lua state's userdata of the shared state.
const char kCurrentKey = 0;
// A value stored here also serves as the flag that sharing is on: useSharedState reads nil as "not
// sharing".
const char kLocalKey = 0;
// Kept after sharing ends, so that switching back to the shared state finds the same userdata,
// with its hooks and defaults.
const char kSharedKey = 0;

// The state every Lua state of the process that asks for it shares (pb.unsafe.use "global").
const std::shared_ptr<PbState>& sharedState() {
  // The static holds a reference for the rest of the process, so the types stay when a Lua state
  // closes and stateGc drops its own reference.
  static const std::shared_ptr<PbState> shared = std::make_shared<PbState>();
  return shared;
}

// Raises a Lua error for anything but a pb state, so the result is not null; the state inside it
// can be, after stateGc.
StateBox* toStateBox(lua_State* L, int idx) {
  return static_cast<StateBox*>(luaL_checkudata(L, idx, kStateMeta));
}

// Frees the state's types but leaves the userdata valid: a finalizer that runs later (while the Lua
// state closes) may still reach it, and then gets an error instead of freed memory.
int stateGc(lua_State* L) {
  // Drops only this userdata's reference. Types of the shared state live on while another owner
  // remains.
  toStateBox(L, 1)->state.reset();
  return 0;
}

// Prints the address of the userdata, not of the types, so two userdata over the shared state
// print differently.
int stateToString(lua_State* L) {
  lua_pushfstring(L, "pb.State: %p", lua_touserdata(L, 1));
  return 1;
}

// Pushes a new state userdata over the given types and options (a new set when null). Decoded lists
// and maps start with empty metatables of their own (pb.defaults "*arr" / "*map").
void pushNewState(lua_State* L, std::shared_ptr<PbState> state = nullptr) {
  void* memory = lua_newuserdata(L, sizeof(StateBox));
  // Lua frees the block without running a destructor, so the reference is released by __gc
  // instead. The metatable is set only after construction, which keeps stateGc away from raw
  // memory.
  new (memory) StateBox{state ? std::move(state) : std::make_shared<PbState>()};
  // Needs registerMeta to have run in this Lua state; currentState sees to that before its call.
  luaL_getmetatable(L, kStateMeta);
  lua_setmetatable(L, -2);
  // Slots 1 to kEnvCount - 1 each get a table. The table belongs to the userdata and not to the
  // PbState, so Lua states that share types still have their own hooks, defaults and metatables.
  lua_createtable(L, kEnvCount, 0);
  for (int slot = 1; slot < kEnvCount; ++slot) {
    lua_newtable(L);
    lua_rawseti(L, -2, slot);
  }
  lua_setfenv(L, -2);
}

void setRegistry(lua_State* L, const char* key, int idx) {
  // Made absolute first, because the pushes below would shift a relative index such as -1.
  idx = absIndex(L, idx);
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_pushvalue(L, idx);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes nil when nothing is stored under the key.
void getRegistry(lua_State* L, const char* key) {
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// A nil at idx removes the entry, and the next currentState then makes a new state.
void setCurrent(lua_State* L, int idx) {
  setRegistry(L, &kCurrentKey, idx);
}

// state:setdefault(): makes the state the current one; returns it.
int stateSetDefault(lua_State* L) {
  // Called for its check alone: it raises an error before a wrong value can become the current
  // state.
  toStateBox(L, 1);
  setCurrent(L, 1);
  lua_settop(L, 1);
  return 1;
}

// The state and its environment table, pushed on the stack (two slots).
struct Ctx {
  // Valid while the userdata stays on the stack just below env, even if a hook makes another state
  // current in the meantime.
  PbState& S;
  int env;
};

// Leaves two extra slots on the stack. Callers that count their arguments must do so before this
// call, and callers with optional arguments fix the stack size first, or these slots would be
// taken for arguments.
Ctx context(lua_State* L) {
  PbState& S = currentState(L);
  lua_getfenv(L, -1);
  return {S, lua_gettop(L)};
}

// Counts a running encode or decode while it lives (also when a Lua error unwinds it).
struct Busy {
  // A busy count above 0 makes l_clear and loadCall refuse, since the running call holds Type
  // pointers. A depth above 1 tells l_encode that the scratch buffer may be taken.
  explicit Busy(PbState& s) : S(s) {
    ++S.busy;
    ++S.depth;
  }
  ~Busy() {
    --S.busy;
    --S.depth;
  }
  // A copy would lower both counters a second time when destroyed.
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  PbState& S;
};

const Type* checkType(lua_State* L, PbState& S, int idx) {
  size_t n = 0;
  const char* name = luaL_checklstring(L, idx, &n);
  const Type* t = S.schema.find(std::string_view(name, n));
  // luaL_error does not return, so callers get a type that is never null.
  if (t == nullptr) luaL_error(L, "type '%s' does not exists", name);
  return t;
}

// The type argument of pb.defaults and the hooks.
const Type* argType(lua_State* L, PbState& S, int idx) {
  size_t n = 0;
  const char* name = luaL_checklstring(L, idx, &n);
  const Type* t = S.schema.find(std::string_view(name, n));
  if (t == nullptr) luaL_argerror(L, idx, "type not found");
  return t;
}

// Gives null for an unknown type or a value that is no string, so the query functions can return
// nothing instead of raising an error.
const Type* testType(lua_State* L, PbState& S, int idx) {
  size_t n = 0;
  const char* name = lua_tolstring(L, idx, &n);
  return name == nullptr ? nullptr : S.schema.find(std::string_view(name, n));
}

int l_load(lua_State* L) {
  const std::string_view bytes = dataArg(L, 1);
  return loadCall(L, bytes);
}

int l_loadfile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  std::ifstream in(path, std::ios::binary);
  // Failing to open gives nil and a message; no error is raised.
  if (!in) {
    lua_pushnil(L);
    lua_pushfstring(L, "Failed to open '%s': %s", path, std::strerror(errno));
    return 2;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The bytes move into a Lua string, whose stack slot keeps them alive during the load.
  lua_pushlstring(L, bytes.data(), bytes.size());
  // Frees the C++ copy now, so the file is not held twice while it loads.
  std::string().swap(bytes);
  size_t n = 0;
  const char* data = lua_tolstring(L, -1, &n);
  return loadCall(L, std::string_view(data, n));
}

// pb.clear(): every type; pb.clear(type): one type; pb.clear(type, field): one field of a type.
int l_clear(lua_State* L) {
  // Missing arguments become nil, and the two slots of context land at 3 and 4.
  lua_settop(L, 2);
  Ctx c = context(L);
  // A hook can get here in the middle of a message whose Type pointers are still in use.
  if (c.S.busy > 0) luaL_error(L, "Failed to clear types: an encode or decode of this state is running");
  if (lua_isnoneornil(L, 1)) {
    c.S.schema.clear();
    c.S.userDefaults = false;
    // These tables are keyed by Type address. Old entries must go with the types, or a later type
    // at the same address would inherit them.
    for (int slot : {kEnvHooks, kEnvEncodeHooks, kEnvUserDefaults}) {
      lua_newtable(L);
      lua_rawseti(L, c.env, slot);
    }
  } else if (!lua_isnil(L, 2)) {
    size_t n = 0;
    size_t m = 0;
    const char* name = luaL_checklstring(L, 1, &n);
    const char* field = luaL_checklstring(L, 2, &m);
    c.S.schema.clearField(std::string_view(name, n), std::string_view(field, m));
  } else {
    size_t n = 0;
    const char* name = luaL_checklstring(L, 1, &n);
    const Type* t = c.S.schema.find(std::string_view(name, n));
    // The entries are removed while t can still be found; after the clear below its address could
    // no longer be looked up by name.
    if (t != nullptr) {
      for (int slot : {kEnvHooks, kEnvEncodeHooks, kEnvUserDefaults}) {
        lua_rawgeti(L, c.env, slot);
        lua_pushlightuserdata(L, const_cast<Type*>(t));
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
      }
    }
    c.S.schema.clear(std::string_view(name, n));
  }
  // Runs for all three forms, because default tables made from the old types must not be used
  // again.
  resetDefaults(L, c.env);
  return 0;
}

int l_encode(lua_State* L) {
  // Fixes the stack at three slots, so index 3 is nil when no buffer was passed and not a slot of
  // context.
  lua_settop(L, 3);
  Ctx c = context(L);
  const Type* t = checkType(L, c.S, 1);
  luaL_checkany(L, 2);
  // Null for anything but a pb.Buffer: another third argument is ignored and the result comes back
  // as a string.
  BufferBox* target = static_cast<BufferBox*>(luaL_testudata(L, 3, kBufferMeta));
  Busy busy(c.S);
  if (target != nullptr) {
    encodeMessage(L, c.S, c.env, t, 2, target->buffer);
    lua_pushvalue(L, 3);
    return 1;
  }
  // Busy has already counted this call, so the outermost encode sees 1 and a nested one at least
  // 2.
  if (c.S.depth > 1) {
    // An encode hook encodes too: the outer encode owns the scratch buffer.
    Buffer local;
    encodeMessage(L, c.S, c.env, t, 2, local);
    lua_pushlstring(L, local.data(), local.size());
    return 1;
  }
  // Empties the scratch buffer that outermost encodes reuse from call to call.
  c.S.scratch.clear();
  encodeMessage(L, c.S, c.env, t, 2, c.S.scratch);
  lua_pushlstring(L, c.S.scratch.data(), c.S.scratch.size());
  // Above 1048576 bytes the buffer is released after the copy to Lua, so that one huge message
  // does not hold its memory for good.
  if (c.S.scratch.size() > (1u << 20)) c.S.scratch.release();
  return 1;
}

int l_decode(lua_State* L) {
  // decodeCall reads the optional target table at index 3, so that slot must exist before context
  // pushes its own.
  lua_settop(L, 3);
  std::string_view bytes;
  // Nil or missing data decodes as an empty message, since the view stays empty.
  if (!lua_isnoneornil(L, 2)) bytes = dataArg(L, 2);
  return decodeCall(L, bytes);
}

// pb.pack(type, [buffer,] ...): the arguments are the fields' values in field-number order; with a
// pb.Buffer first, the message is appended to it and the buffer returned.
int l_pack(lua_State* L) {
  // Taken before context pushes its two slots, which would otherwise be encoded as field values.
  const int last = lua_gettop(L);
  BufferBox* target = static_cast<BufferBox*>(luaL_testudata(L, 2, kBufferMeta));
  Ctx c = context(L);
  const Type* t = checkType(L, c.S, 1);
  Busy busy(c.S);
  if (target != nullptr) {
    // Values start at argument 3 after a buffer and at argument 2 without one.
    encodeFields(L, c.S, c.env, t, 3, last, target->buffer);
    lua_pushvalue(L, 2);
    return 1;
  }
  // A local buffer, so a pack inside a running encode leaves the scratch buffer alone and needs no
  // depth check.
  Buffer out;
  encodeFields(L, c.S, c.env, t, 2, last, out);
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

// pb.unpack(type, data): the fields' values in field-number order.
int l_unpack(lua_State* L) {
  // The view points into argument 2, which stays on the stack until the call returns.
  const std::string_view bytes = dataArg(L, 2);
  Ctx c = context(L);
  const Type* t = checkType(L, c.S, 1);
  Busy busy(c.S);
  return unpackMessage(L, c.S, c.env, t, bytes);
}

// Pushes exactly three values, the count that l_type and typesNext return.
void pushTypeInfo(lua_State* L, const Type* t) {
  lua_pushlstring(L, t->name.data(), t->name.size());
  lua_pushlstring(L, t->basename.data(), t->basename.size());
  lua_pushstring(L, t->isEnum ? "enum" : t->isMap ? "map" : "message");
}

int l_type(lua_State* L) {
  Ctx c = context(L);
  const Type* t = testType(L, c.S, 1);
  if (t == nullptr) return 0;
  pushTypeInfo(L, t);
  return 3;
}

// The iterator of pb.types(): the type after the one named by the control value (the first when nil).
int typesNext(lua_State* L) {
  lua_settop(L, 2);
  Ctx c = context(L);
  const auto& all = c.S.schema.types();
  size_t i = 0;
  // The loop position is only the name of the previous type. Its order is its index in types(), so
  // the search resumes one past it and skips entries that are not defined.
  if (!lua_isnil(L, 2)) {
    size_t n = 0;
    const char* name = luaL_checklstring(L, 2, &n);
    const Type* previous = c.S.schema.named(std::string_view(name, n));
    // A type cleared during the loop can no longer be found, which ends the iteration.
    if (previous == nullptr) return 0;
    i = previous->order + 1;
  }
  while (i < all.size() && !all[i]->defined) ++i;
  if (i >= all.size()) return 0;
  pushTypeInfo(L, all[i]);
  return 3;
}

// Returns the function alone: a generic for then passes nil as the first control value, which
// typesNext takes as the start.
int l_types(lua_State* L) {
  lua_pushcfunction(L, typesNext);
  return 1;
}

// name, number, type, default (the descriptor's text), label[, oneof, oneof index].
int pushFieldInfo(lua_State* L, const Type* t, const Field* f) {
  lua_pushlstring(L, f->name.data(), f->name.size());
  lua_pushinteger(L, f->number);
  const char* kind = kindName(f->kind);
  // Kinds without a name of their own show the field's type name, or nil when it has none.
  if (kind != nullptr)
    lua_pushstring(L, kind);
  else if (!f->typeName.empty())
    lua_pushlstring(L, f->typeName.data(), f->typeName.size());
  else
    lua_pushnil(L);
  if (f->hasDefault)
    lua_pushlstring(L, f->defaultText.data(), f->defaultText.size());
  else
    lua_pushnil(L);
  lua_pushstring(L, f->repeated ? (f->packed ? "packed" : "repeated") : "optional");
  // A negative index means the field is in no oneof, so five values are returned instead of seven.
  if (f->oneof < 0) return 5;
  const std::string& oneof = t->oneofs[static_cast<size_t>(f->oneof)];
  lua_pushlstring(L, oneof.data(), oneof.size());
  lua_pushinteger(L, f->oneof);
  return 7;
}

// pb.field(type, name | number).
int l_field(lua_State* L) {
  Ctx c = context(L);
  const Type* t = testType(L, c.S, 1);
  if (t == nullptr) return 0;
  const Field* f = nullptr;
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const lua_Number number = lua_tonumber(L, 2);
    // The range is checked before the cast, which is undefined for a double outside int32. NaN
    // fails both comparisons and finds no field; 1.9 is cut to 1.
    if (number >= INT32_MIN && number <= INT32_MAX) f = t->field(static_cast<int32_t>(number));
  } else {
    size_t n = 0;
    const char* name = luaL_checklstring(L, 2, &n);
    f = t->field(std::string_view(name, n));
  }
  if (f == nullptr) return 0;
  return pushFieldInfo(L, t, f);
}

// The iterator of pb.fields(type): a message's fields in number order, an enum's values (name, number)
// in declaration order.
int fieldsNext(lua_State* L) {
  Ctx c = context(L);
  // The type is looked up again by name at each step, so no Type pointer is kept between steps,
  // and clearing the type ends the loop.
  const Type* t = testType(L, c.S, lua_upvalueindex(1));
  const size_t i = static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(2)));
  if (t == nullptr || i >= (t->isEnum ? t->values.size() : t->ordered.size())) return 0;
  // The advanced index goes back into the upvalue, and lua_replace pops it, leaving only the
  // results on top.
  lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
  lua_replace(L, lua_upvalueindex(2));
  if (t->isEnum) {
    const EnumValue& v = t->values[i];
    lua_pushlstring(L, v.name.data(), v.name.size());
    lua_pushinteger(L, v.number);
    return 2;
  }
  return pushFieldInfo(L, t, t->ordered[i]);
}

int l_fields(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 0);
  // Each call makes a closure with its own type name and index, so loops over the same type can be
  // nested.
  lua_pushcclosure(L, fieldsNext, 2);
  return 1;
}

int l_enum(lua_State* L) {
  Ctx c = context(L);
  const Type* t = testType(L, c.S, 1);
  if (t == nullptr || !t->isEnum) return 0;
  // Goes by the Lua type: the number 1 asks for a name, while the string "1" is looked up as a
  // name.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const EnumValue* v = t->value(static_cast<int32_t>(lua_tointeger(L, 2)));
    if (v == nullptr) return 0;
    lua_pushlstring(L, v->name.data(), v->name.size());
    return 1;
  }
  size_t n = 0;
  const char* name = luaL_checklstring(L, 2, &n);
  const EnumValue* v = t->value(std::string_view(name, n));
  if (v == nullptr) return 0;
  lua_pushinteger(L, v->number);
  return 1;
}

// pb.defaults(type): the default table; pb.defaults(type, table|nil) sets (or drops) it and returns the
// one before. "*array" and "*map" name the metatables of decoded repeated fields and maps.
int l_defaults(lua_State* L) {
  // Counted before context, to tell pb.defaults(type) from pb.defaults(type, nil), which drops the
  // table.
  const int nargs = lua_gettop(L);
  size_t n = 0;
  const char* name = luaL_checklstring(L, 1, &n);
  Ctx c = context(L);
  const std::string_view which(name, n);
  if (which == "*arr" || which == "*array" || which == "*map") {
    const int slot = which == "*map" ? kEnvMapMeta : kEnvArrayMeta;
    // The old metatable is pushed before the slot is written. lua_rawseti pops the new one, so the
    // old is on top again as the result.
    lua_rawgeti(L, c.env, slot);
    if (nargs >= 2) {
      if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
      lua_pushvalue(L, 2);
      lua_rawseti(L, c.env, slot);
    }
    return 1;
  }
  const Type* t = argType(L, c.S, 1);
  if (nargs < 2) {
    pushDefaults(L, c.S, c.env, t);
    return 1;
  }
  if (!lua_isnil(L, 2)) {
    luaL_checktype(L, 2, LUA_TTABLE);
    // Stays set when a table is later dropped with nil; only pb.clear() without arguments resets
    // it. It therefore says that user defaults may exist, not that this type has one.
    c.S.userDefaults = true;
    // It also serves as the metatable of decoded messages (use_default_metatable).
    lua_getfield(L, 2, "__index");
    const bool hasIndex = !lua_isnil(L, -1);
    lua_pop(L, 1);
    // The table becomes its own __index, so a field absent from a decoded message is looked up in
    // it. An __index that is already there is kept.
    if (!hasIndex) {
      lua_pushvalue(L, 2);
      lua_setfield(L, 2, "__index");
    }
  }
  // The stack holds the slot table, the old default, the key and the new value, which is why the
  // table is at -4 for lua_rawset. That call pops key and value and leaves the old default on top
  // to return.
  lua_rawgeti(L, c.env, kEnvUserDefaults);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_rawget(L, -2);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_pushvalue(L, 2);
  lua_rawset(L, -4);
  resetDefaults(L, c.env);
  return 1;
}

// Shared by both hook functions, which differ only in the slot. Returns the hook set before; a
// second argument replaces it, and nil removes it. Storing a hook does not switch hooks on: the
// enable options set separate flags.
int hookAccess(lua_State* L, int slot) {
  const int nargs = lua_gettop(L);
  Ctx c = context(L);
  const Type* t = argType(L, c.S, 1);
  lua_rawgeti(L, c.env, slot);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_rawget(L, -2);
  if (nargs >= 2) {
    if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushlightuserdata(L, const_cast<Type*>(t));
    lua_pushvalue(L, 2);
    lua_rawset(L, -4);
  }
  return 1;
}

int l_hook(lua_State* L) {
  return hookAccess(L, kEnvHooks);
}
int l_encode_hook(lua_State* L) {
  return hookAccess(L, kEnvEncodeHooks);
}

int l_option(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  Ctx c = context(L);
  Options& o = c.S.options;
  const std::string_view opt(name);
  struct Setter {
    const char* name;
    void (*apply)(Options&);
  };
  // Options of one group write the same member, so the last call wins: int64_as_string followed by
  // int64_as_number leaves Number.
  static const Setter kSetters[] = {
      {"enum_as_name", [](Options& o) { o.enumAsValue = false; }},
      {"enum_as_value", [](Options& o) { o.enumAsValue = true; }},
      {"int64_as_number", [](Options& o) { o.int64As = Int64As::Number; }},
      {"int64_as_string", [](Options& o) { o.int64As = Int64As::String; }},
      {"int64_as_hexstring", [](Options& o) { o.int64As = Int64As::HexString; }},
      {"auto_default_values", [](Options& o) { o.defaults = Defaults::Auto; }},
      {"no_default_values", [](Options& o) { o.defaults = Defaults::None; }},
      {"use_default_values", [](Options& o) { o.defaults = Defaults::Use; }},
      {"use_default_metatable", [](Options& o) { o.defaults = Defaults::Metatable; }},
      {"enable_hooks", [](Options& o) { o.hooks = true; }},
      {"disable_hooks", [](Options& o) { o.hooks = false; }},
      {"enable_enchooks", [](Options& o) { o.encodeHooks = true; }},
      {"disable_enchooks", [](Options& o) { o.encodeHooks = false; }},
      {"encode_default_values", [](Options& o) { o.encodeDefaults = true; }},
      {"no_encode_default_values", [](Options& o) { o.encodeDefaults = false; }},
      {"decode_default_array", [](Options& o) { o.decodeDefaultArray = true; }},
      {"no_decode_default_array", [](Options& o) { o.decodeDefaultArray = false; }},
      {"decode_default_message", [](Options& o) { o.decodeDefaultMessage = true; }},
      {"no_decode_default_message", [](Options& o) { o.decodeDefaultMessage = false; }},
      {"encode_order", [](Options& o) { o.encodeOrder = true; }},
      {"no_encode_order", [](Options& o) { o.encodeOrder = false; }},
  };
  for (const Setter& s : kSetters)
    if (opt == s.name) {
      s.apply(o);
      // Defaults built under the old options are dropped, so the next use follows the new ones.
      resetDefaults(L, c.env);
      lua_pushstring(L, name);
      return 1;
    }
  return luaL_error(L, "invalid option '%s'", name);
}

// pb.state(): the current state; pb.state(nil) drops it; pb.state(s) makes s current. Both return the
// state that was current before.
int l_state(lua_State* L) {
  const int nargs = lua_gettop(L);
  // Tells pb.state() from pb.state(nil), which lua_isnil could not do for a missing argument.
  if (nargs == 0) {
    currentState(L);
    return 1;
  }
  // Checked before the registry is touched, so a wrong argument leaves the current state in place.
  if (!lua_isnil(L, 1)) toStateBox(L, 1);
  lua_pushlightuserdata(L, const_cast<char*>(&kCurrentKey));
  // Read directly and not through currentState, so no state is created just to be returned; the
  // result is nil when there was none.
  lua_rawget(L, LUA_REGISTRYINDEX);
  setCurrent(L, 1);
  return 1;
}

int l_tohex(lua_State* L) {
  const std::string_view all = dataArg(L, 1);
  // Arguments 2 and 3 are optional positions, resolved by subRange as string.sub would.
  pushHex(L, subRange(L, all, 2, 3));
  return 1;
}

int l_fromhex(lua_State* L) {
  size_t n = 0;
  const char* s = luaL_checklstring(L, 1, &n);
  std::string out;
  int high = -1;
  for (size_t i = 0; i < n; ++i) {
    const char ch = s[i];
    int v = -1;
    if (ch >= '0' && ch <= '9')
      v = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      v = ch - 'A' + 10;
    // Characters that are no hex digits are skipped, even between the two halves of a byte: "4 1"
    // gives 4 * 16 + 1 = 65, the byte "A". A lone digit at the end is dropped.
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int l_result(lua_State* L) {
  const std::string_view all = dataArg(L, 1);
  const std::string_view part = subRange(L, all, 2, 3);
  lua_pushlstring(L, part.data(), part.size());
  return 1;
}

// pb.typefmt: the format letter of a type name ("int32" -> "i"; "message" for a loaded message type,
// "v" for an enum type, "!" for anything else) or the type name of a letter ("i" -> "int32").
int l_typefmt(lua_State* L) {
  size_t n = 0;
  const char* name = luaL_checklstring(L, 1, &n);
  const std::string_view s(name, n);
  struct Format {
    char letter;
    const char* name;
  };
  static const Format kFormats[] = {
      {'F', "double"},   {'f', "float"},   {'I', "int64"},  {'U', "uint64"}, {'i', "int32"},
      {'X', "fixed64"},  {'x', "fixed32"}, {'b', "bool"},   {'t', "string"}, {'g', "group"},
      {'S', "message"},  {'s', "bytes"},   {'u', "uint32"}, {'v', "enum"},   {'y', "sfixed32"},
      {'Y', "sfixed64"}, {'j', "sint32"},  {'J', "sint64"}, {'v', "varint"}, {'q', "64bit"},
      {'d', "32bit"},    {'!', "gstart"},  {'!', "gend"},
  };
  // A letter gives the first entry that has it, so 'v' yields "enum" and not "varint". '!' is left
  // out because it stands for no single name.
  if (n == 1) {
    for (const Format& f : kFormats)
      if (f.letter == name[0] && f.letter != '!') {
        lua_pushstring(L, f.name);
        return 1;
      }
  }
  for (const Format& f : kFormats)
    if (s == f.name) {
      lua_pushlstring(L, &f.letter, 1);
      return 1;
    }
  // The schema is asked last, so the built-in names win over a loaded type of the same name.
  Ctx c = context(L);
  const Type* t = c.S.schema.find(s);
  lua_pushstring(L, t == nullptr ? "!" : t->isEnum ? "v" : "message");
  return 1;
}

void registerMeta(lua_State* L) {
  // luaL_newmetatable pushes the table whether or not it is new, so the pop at the end balances
  // both cases and repeated calls are harmless.
  if (luaL_newmetatable(L, kStateMeta)) {
    lua_pushcfunction(L, stateGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, stateToString);
    lua_setfield(L, -2, "__tostring");
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, stateSetDefault);
    lua_setfield(L, -2, "setdefault");
    lua_setfield(L, -2, "__index");
  }
  lua_pop(L, 1);
}

// Opens a submodule into package.loaded[name] (the cached one when already there).
void openInto(lua_State* L, int module, const char* name, const char* field, lua_CFunction open) {
  // The registry field "_LOADED" is package.loaded in Lua 5.1, so a later require of the submodule
  // finds the same table.
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(L, -1, name);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, open);
    lua_call(L, 0, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, name);
  }
  // Takes the value off the top. The module index must be absolute, because the stack has grown
  // since the caller took it.
  lua_setfield(L, module, field);
  lua_pop(L, 1);
}

}  // namespace

int loadCall(lua_State* L, std::string_view bytes) {
  Ctx c = context(L);
  // Refuses with false, position 0 and a message, and raises no error, so a hook that loads types
  // can carry on.
  if (c.S.busy > 0) {
    lua_pushboolean(L, 0);
    lua_pushinteger(L, 0);
    lua_pushliteral(L, "Failed to load types: an encode or decode of this state is running");
    return 3;
  }
  size_t offset = 0;
  std::string error;
  const bool ok = c.S.schema.load(bytes, offset, error);
  // Done whether or not the load succeeded, before the result is pushed.
  resetDefaults(L, c.env);
  lua_pushboolean(L, ok);
  // Offsets count from 0 and Lua positions from 1, so offset 0 is reported as 1.
  lua_pushinteger(L, static_cast<lua_Integer>(offset + 1));
  return 2;
}

void useSharedState(lua_State* L, bool global) {
  const int top = lua_gettop(L);
  getRegistry(L, &kLocalKey);
  // Repeating a call with the same setting matches neither branch below and changes nothing.
  const bool sharing = !lua_isnil(L, -1);
  if (global && !sharing) {
    // Makes a state if there is none yet, so there is one to return to. It also registers the
    // metatable that pushNewState needs.
    currentState(L);
    setRegistry(L, &kLocalKey, -1);
    getRegistry(L, &kSharedKey);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      pushNewState(L, sharedState());
      setRegistry(L, &kSharedKey, -1);
    }
    setCurrent(L, -1);
  } else if (!global && sharing) {
    // The top of the stack is still the local state read at the start; clearing its key then marks
    // sharing as over.
    setCurrent(L, -1);
    lua_pushnil(L);
    setRegistry(L, &kLocalKey, -1);
  }
  lua_settop(L, top);
}

int decodeCall(lua_State* L, std::string_view bytes) {
  // Callers must have at least three stack slots in use, or the slots pushed here would be read as
  // argument 3 below.
  Ctx c = context(L);
  const Type* t = checkType(L, c.S, 1);
  int table = 0;
  if (!lua_isnoneornil(L, 3)) {
    luaL_checktype(L, 3, LUA_TTABLE);
    table = 3;
  }
  // Set up after the argument checks and just before decoding, so that hooks run by the decode
  // cannot clear or load types.
  Busy busy(c.S);
  decodeMessage(L, c.S, c.env, t, bytes, table);
  return 1;
}

// Leaves the state's userdata on the stack. context reads its environment from there, and the slot
// keeps the returned reference alive.
PbState& currentState(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kCurrentKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    registerMeta(L);
    pushNewState(L);
    setCurrent(L, lua_gettop(L));
  }
  // No metatable check is needed: the key is written only with states made here or checked by
  // toStateBox.
  PbState* state = static_cast<StateBox*>(lua_touserdata(L, -1))->state.get();
  if (state == nullptr)
    luaL_error(L, "Failed to use the pb state: it has been freed (the Lua state is closing)");
  return *state;
}

namespace {

IntRead numberToInteger(double d, uint64_t& out) {
  // The upper bound is exclusive because 2^63 does not fit int64, and casting it would be
  // undefined. Fractions are cut towards zero, and negatives are kept in two's complement: -1
  // becomes UINT64_MAX.
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
    out = static_cast<uint64_t>(static_cast<int64_t>(d));
    return IntRead::Ok;
  }
  if (d >= 0 && d < 18446744073709551616.0) {
    out = static_cast<uint64_t>(d);
    return IntRead::Ok;
  }
  // The largest unsigned values decode as the double 2^64; they encode back as the largest value.
  if (d == 18446744073709551616.0) {
    out = UINT64_MAX;
    return IntRead::Ok;
  }
  // Reached by NaN, the infinities and values beyond either end of the range.
  return IntRead::NoInteger;
}

// Integer text: signs (each '-' negates) with one optional '#' among them, then "0x" hex or decimal
// digits, with blanks around.
bool parseIntegerText(const char* s, const char* end, uint64_t& out) {
  while (s < end && (*s == ' ' || *s == '\t')) ++s;
  while (end > s && (end[-1] == ' ' || end[-1] == '\t')) --end;
  bool negative = false;
  bool hashed = false;
  // Each '-' flips the sign, so "--5" is 5 and "#-10" is -10. The first character that is no sign
  // ends the loop.
  for (; s < end; ++s) {
    if (*s == '-')
      negative = !negative;
    else if (*s == '#' && !hashed)
      hashed = true;
    else if (*s != '+')
      break;
  }
  int base = 10;
  // Needs at least one character after the prefix; a bare "0x" stays decimal and fails at the 'x'.
  if (end - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
  }
  if (s == end) return false;
  uint64_t v = 0;
  for (const char* p = s; p < end; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9')
      digit = *p - '0';
    else if (base == 16 && *p >= 'a' && *p <= 'f')
      digit = *p - 'a' + 10;
    else if (base == 16 && *p >= 'A' && *p <= 'F')
      digit = *p - 'A' + 10;
    else
      return false;
    // Tests for overflow before multiplying. In decimal, with v at 1844674407370955161, a final 5
    // reaches UINT64_MAX and passes, while a final 6 is refused.
    if (v > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  // Negates in unsigned arithmetic, which wraps and cannot overflow as a signed negation could.
  out = negative ? ~v + 1 : v;
  return true;
}

}  // namespace

IntRead readInteger(lua_State* L, int idx, uint64_t& out) {
  const int type = lua_type(L, idx);
  if (type == LUA_TNUMBER) return numberToInteger(lua_tonumber(L, idx), out);
  if (type != LUA_TSTRING) return IntRead::BadType;
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);
  // Text is parsed as an integer first, because a double would lose digits: "9007199254740993"
  // stays exact here. Text too large for 64 bits falls through to the conversion below, so
  // "18446744073709551616" is read as 2^64 and gives UINT64_MAX.
  if (parseIntegerText(s, s + n, out)) return IntRead::Ok;
  // Not integer text: a numeric text ("1.5e3") still converts as Lua would.
  if (!lua_isnumber(L, idx)) return IntRead::BadText;
  return numberToInteger(lua_tonumber(L, idx), out);
}

uint64_t checkInteger(lua_State* L, int idx) {
  uint64_t v = 0;
  switch (readInteger(L, idx, v)) {
    case IntRead::Ok:
      return v;
    case IntRead::BadText:
      luaL_argerror(L, idx, lua_pushfstring(L, "integer format error: '%s'", lua_tostring(L, idx)));
      break;
    case IntRead::NoInteger:
      luaL_argerror(L, idx, "number has no integer representation");
      break;
    default:
      luaL_argerror(L, idx, lua_pushfstring(L, "number/string expected, got %s", luaL_typename(L, idx)));
      break;
  }
  // Not reached on errors, since luaL_argerror does not return; it only satisfies the return type.
  return 0;
}

void pushInt64(lua_State* L, uint64_t v, bool isSigned, Int64As as) {
  const int64_t sv = static_cast<int64_t>(v);
  // Values that fit 32 bits, signed or unsigned, are pushed as numbers whatever the option says.
  // For signed values that is -2147483648 to 4294967295, so 4294967296 is the first to become
  // text: "#4294967296" or "#0x100000000".
  const bool fits = isSigned ? (sv >= INT32_MIN && sv <= static_cast<int64_t>(UINT32_MAX)) : v <= UINT32_MAX;
  if (as == Int64As::Number || fits) {
    lua_pushnumber(L, isSigned ? static_cast<double>(sv) : static_cast<double>(v));
    return;
  }
  char text[32];
  const bool negative = isSigned && sv < 0;
  // Taken as unsigned, so the smallest int64 also has a magnitude. The text written here is a form
  // parseIntegerText reads back.
  const uint64_t magnitude = negative ? ~v + 1 : v;
  if (as == Int64As::String)
    std::snprintf(text, sizeof text, "#%s%" PRIu64, negative ? "-" : "", magnitude);
  else
    std::snprintf(text, sizeof text, "#%s0x%" PRIX64, negative ? "-" : "", magnitude);
  lua_pushstring(L, text);
}

bool testData(lua_State* L, int idx, std::string_view& out) {
  // Compares the type itself, so numbers are not accepted as data although Lua could convert them.
  if (lua_type(L, idx) == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    out = {s, n};
    return true;
  }
  if (auto* slice = static_cast<SliceBox*>(luaL_testudata(L, idx, kSliceMeta))) {
    // The view covers the slice's unread part, from pos to end; a slice without data gives an
    // empty view.
    out = slice->data == nullptr
              ? std::string_view()
              : std::string_view(slice->data + slice->view.pos, slice->view.end - slice->view.pos);
    return true;
  }
  if (auto* buffer = static_cast<BufferBox*>(luaL_testudata(L, idx, kBufferMeta))) {
    // Points into the buffer's own memory, so it must not be used after the buffer changes.
    out = buffer->buffer.view();
    return true;
  }
  return false;
}

std::string_view dataArg(lua_State* L, int idx) {
  std::string_view out;
  if (!testData(L, idx, out))
    luaL_argerror(L, idx, lua_pushfstring(L, "string/buffer/slice expected, got %s", luaL_typename(L, idx)));
  return out;
}

std::string_view subRange(lua_State* L, std::string_view all, int iIdx, int jIdx) {
  const auto size = static_cast<lua_Integer>(all.size());
  lua_Integer i = luaL_optinteger(L, iIdx, 1);
  lua_Integer j = luaL_optinteger(L, jIdx, -1);
  // Negative positions count from the end: with size 5, -3 and -1 become 3 and 5, which gives
  // substr(2, 3).
  if (i < 0) i = i + size + 1;
  if (j < 0) j = j + size + 1;
  if (i < 1) i = 1;
  if (j > size) j = size;
  // Keeps the substr arguments valid. Empty data ends here too, with i = 1 and j = 0.
  if (i > j) return {};
  return all.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1));
}

void pushHex(lua_State* L, std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, so that b >> 4 stays within 0 to 15 for bytes above 127. The bytes 10 and 255 give
    // "0A FF".
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (i > 0) text.push_back(' ');
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  lua_pushlstring(L, text.data(), text.size());
}

namespace {
int callNew(lua_State* L) {
  // __call passes the module itself as argument 1. Its slot is overwritten with "new", so the
  // script's arguments follow the function directly. The lookup happens at each call, so a
  // replaced "new" takes effect.
  lua_getfield(L, 1, "new");
  lua_replace(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}
}  // namespace

void setCallableModule(lua_State* L, int module) {
  // Fixed before the metatable is pushed, which would shift a relative index.
  module = absIndex(L, module);
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, callNew);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, module);
}

}  // namespace korva::binding::pb

using namespace korva::binding::pb;

extern "C" int luaopen_pb(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"load", l_load},     {"loadfile", l_loadfile}, {"clear", l_clear},   {"encode", l_encode},
      {"decode", l_decode}, {"pack", l_pack},         {"unpack", l_unpack}, {"types", l_types},
      {"type", l_type},     {"fields", l_fields},     {"field", l_field},   {"typefmt", l_typefmt},
      {"enum", l_enum},     {"defaults", l_defaults}, {"hook", l_hook},     {"encode_hook", l_encode_hook},
      {"option", l_option}, {"state", l_state},       {"tohex", l_tohex},   {"fromhex", l_fromhex},
      {"result", l_result}, {nullptr, nullptr},
  };
  registerMeta(L);
  lua_newtable(L);
  const int module = lua_gettop(L);
  // With a null name, luaL_register fills the table on top of the stack and makes no global.
  luaL_register(L, nullptr, kFunctions);
  // Each submodule is reachable as a field of pb and through require, both giving the same table.
  openInto(L, module, "pb.slice", "slice", openSlice);
  openInto(L, module, "pb.buffer", "buffer", openBuffer);
  openInto(L, module, "pb.conv", "conv", openConv);
  openInto(L, module, "pb.io", "io", openIo);
  openInto(L, module, "pb.unsafe", "unsafe", openUnsafe);
  return 1;
}

// Lua's loader turns the dots of a module name into underscores, so require "pb.slice" looks for
// this symbol; extern "C" keeps the name unchanged. The functions below follow the same pattern.
extern "C" int luaopen_pb_slice(lua_State* L) {
  return openSlice(L);
}
extern "C" int luaopen_pb_buffer(lua_State* L) {
  return openBuffer(L);
}
extern "C" int luaopen_pb_conv(lua_State* L) {
  return openConv(L);
}
extern "C" int luaopen_pb_io(lua_State* L) {
  return openIo(L);
}
extern "C" int luaopen_pb_unsafe(lua_State* L) {
  return openUnsafe(L);
}
