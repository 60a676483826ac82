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

// Its address is the registry key of the current state's userdata.
const char kCurrentKey = 0;

// Implements the Lua "pb" module on top of a current state kept in the registry and created on
// first use. A call normally goes through context, which pushes the state and its environment
// table, then looks up the type by name and hands over to encodeMessage or decodeMessage. The
// schema and options live in the C++ state, while hooks, user defaults and metatables live in the
// environment table, where Lua's collector can see them. Busy marks running conversions so that
// load and clear refuse to change the types under them. The functions after the unnamed namespace
// convert integers and binary arguments and are shared with the rest of the binding.
StateBox* toStateBox(lua_State* L, int idx) {
  return static_cast<StateBox*>(luaL_checkudata(L, idx, kStateMeta));
}

// Frees the state's types but leaves the userdata valid: a finalizer that runs later (while the Lua
// state closes) may still reach it, and then gets an error instead of freed memory.
int stateGc(lua_State* L) {
  toStateBox(L, 1)->state.reset();
  return 0;
}

int stateToString(lua_State* L) {
  lua_pushfstring(L, "pb.State: %p", lua_touserdata(L, 1));
  return 1;
}

// Leaves the new state's userdata on the stack. The metatable is set after the StateBox is
// constructed, so __gc cannot meet raw memory.
void pushNewState(lua_State* L) {
  void* memory = lua_newuserdata(L, sizeof(StateBox));
  new (memory) StateBox{std::make_shared<PbState>()};
  luaL_getmetatable(L, kStateMeta);
  lua_setmetatable(L, -2);
  lua_createtable(L, kEnvCount, 0);
  for (int slot = 1; slot < kEnvCount; ++slot) {
    // These two slots stay nil until pb.defaults("*array", t) or pb.defaults("*map", t) fills
    // them; the other slots must hold tables because the code indexes them without checking.
    if (slot == kEnvArrayMeta || slot == kEnvMapMeta) continue;
    lua_newtable(L);
    lua_rawseti(L, -2, slot);
  }
  // The environment table is reachable through the userdata, so hooks and defaults live exactly as
  // long as their state needs them.
  lua_setfenv(L, -2);
}

// idx must be an absolute index: the key is pushed first, which would shift a negative one. A nil
// at idx removes the registry entry.
void setCurrent(lua_State* L, int idx) {
  lua_pushlightuserdata(L, const_cast<char*>(&kCurrentKey));
  lua_pushvalue(L, idx);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// The state and its environment table, pushed on the stack (two slots).
struct Ctx {
  PbState& S;
  int env;
};

// currentState leaves the userdata on top, which is where lua_getfenv looks for it. The two slots
// stay on the stack during the call and keep the state alive even if a hook makes another one
// current. They also shift the top, so argument counts must be taken beforehand.
Ctx context(lua_State* L) {
  PbState& S = currentState(L);
  lua_getfenv(L, -1);
  return {S, lua_gettop(L)};
}

// Counts a running encode or decode while it lives (also when a Lua error unwinds it).
struct Busy {
  // Both counters rise together but serve different checks: busy makes loadBytes and l_clear
  // refuse, and depth tells l_encode whether it is nested.
  explicit Busy(PbState& s) : S(s) {
    ++S.busy;
    ++S.depth;
  }
  ~Busy() {
    --S.busy;
    --S.depth;
  }
  // A copy would run the destructor twice for one increment and unbalance both counters.
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  PbState& S;
};

// For calls that need the type: raises a Lua error when the name is unknown, so the result is not
// null. testType is the variant for queries and returns null instead.
const Type* checkType(lua_State* L, PbState& S, int idx) {
  size_t n = 0;
  const char* name = luaL_checklstring(L, idx, &n);
  const Type* t = S.schema.find(std::string_view(name, n));
  if (t == nullptr) luaL_error(L, "type '%s' does not exists", name);
  return t;
}

const Type* testType(lua_State* L, PbState& S, int idx) {
  size_t n = 0;
  const char* name = lua_tolstring(L, idx, &n);
  return name == nullptr ? nullptr : S.schema.find(std::string_view(name, n));
}

// Shared end of l_load and l_loadfile. Returns a success flag and a position, plus a message on
// failure, and does not raise for bad schema data. The view must stay backed by a value on the Lua
// stack while it runs.
int loadBytes(lua_State* L, std::string_view bytes) {
  Ctx c = context(L);
  // A running codec holds pointers to types, and a hook could call load in the middle of it.
  if (c.S.busy > 0) {
    lua_pushboolean(L, 0);
    lua_pushinteger(L, 0);
    lua_pushliteral(L, "Failed to load types: an encode or decode of this state is running");
    return 3;
  }
  size_t offset = 0;
  std::string error;
  const bool ok = c.S.schema.load(bytes, offset, error);
  // Cached default tables may no longer match the schema, so they are dropped whether or not the
  // load succeeded.
  resetDefaults(L, c.env);
  lua_pushboolean(L, ok);
  lua_pushinteger(L, static_cast<lua_Integer>(ok ? offset + 1 : offset + 1));
  if (ok) return 2;
  lua_pushfstring(L, "Failed to load types: %s at offset %d", error.c_str(), static_cast<int>(offset + 1));
  return 3;
}

int l_load(lua_State* L) {
  const std::string_view bytes = dataArg(L, 1);
  return loadBytes(L, bytes);
}

int l_loadfile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    lua_pushboolean(L, 0);
    lua_pushinteger(L, 0);
    lua_pushfstring(L, "Failed to open '%s': %s", path, std::strerror(errno));
    return 3;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Moves the contents into a Lua string and frees the C++ copy at once, so that large files are
  // not held twice during the load. The Lua string stays on the stack and backs the view passed to
  // loadBytes.
  lua_pushlstring(L, bytes.data(), bytes.size());
  std::string().swap(bytes);
  size_t n = 0;
  const char* data = lua_tolstring(L, -1, &n);
  return loadBytes(L, std::string_view(data, n));
}

int l_clear(lua_State* L) {
  // Fixes the stack at one slot, so a missing argument reads as nil; otherwise index 1 would be
  // the state userdata that context pushes.
  lua_settop(L, 1);
  Ctx c = context(L);
  if (c.S.busy > 0) luaL_error(L, "Failed to clear types: an encode or decode of this state is running");
  if (lua_isnoneornil(L, 1)) {
    c.S.schema.clear();
    // Replaces the tables wholesale, since their keys are the addresses of types that have just
    // been cleared. The "*array" and "*map" metatables are not tied to a type and are kept.
    for (int slot : {kEnvHooks, kEnvEncodeHooks, kEnvUserDefaults}) {
      lua_newtable(L);
      lua_rawseti(L, c.env, slot);
    }
  } else {
    size_t n = 0;
    const char* name = luaL_checklstring(L, 1, &n);
    const Type* t = c.S.schema.find(std::string_view(name, n));
    // The entries must go before the schema drops the type, while its address is still known. Left
    // behind, they could attach to a later type allocated at the same address.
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
  resetDefaults(L, c.env);
  return 0;
}

// Encodes the value at index 2 as the named type. With a buffer as third argument the output goes
// into that buffer, which is also the result; otherwise a Lua string is returned.
int l_encode(lua_State* L) {
  // Makes index 3 nil when it is absent, so that the buffer test does not look at the slots pushed
  // by context.
  lua_settop(L, 3);
  Ctx c = context(L);
  const Type* t = checkType(L, c.S, 1);
  luaL_checkany(L, 2);
  BufferBox* target = static_cast<BufferBox*>(luaL_testudata(L, 3, kBufferMeta));
  Busy busy(c.S);
  if (target != nullptr) {
    encodeMessage(L, c.S, c.env, t, 2, target->buffer);
    lua_pushvalue(L, 3);
    return 1;
  }
  // Busy has already counted this call, so an outermost encode sees depth 1 and a nested one 2 or
  // more.
  if (c.S.depth > 1) {
    // An encode hook encodes too: the outer encode owns the scratch buffer.
    Buffer local;
    encodeMessage(L, c.S, c.env, t, 2, local);
    lua_pushlstring(L, local.data(), local.size());
    return 1;
  }
  c.S.scratch.clear();
  encodeMessage(L, c.S, c.env, t, 2, c.S.scratch);
  lua_pushlstring(L, c.S.scratch.data(), c.S.scratch.size());
  // The scratch buffer is kept between calls to save allocations, but not once a message has
  // passed 1 MiB (1,048,576 bytes).
  if (c.S.scratch.size() > (1u << 20)) c.S.scratch.release();
  return 1;
}

// Padding to three slots meets the requirement of decodeCall, which reads the optional target
// table at index 3. Missing data counts as an empty message.
int l_decode(lua_State* L) {
  lua_settop(L, 3);
  std::string_view bytes;
  if (!lua_isnoneornil(L, 2)) bytes = dataArg(L, 2);
  return decodeCall(L, bytes);
}

// pb.pack(type, ...): the arguments are the fields' values in field-number order.
int l_pack(lua_State* L) {
  Ctx c = context(L);
  const Type* t = checkType(L, c.S, 1);
  lua_createtable(L, 0, static_cast<int>(t->ordered.size()));
  const int table = lua_gettop(L);
  for (size_t i = 0; i < t->ordered.size(); ++i) {
    const Field* f = t->ordered[i];
    const int arg = static_cast<int>(i) + 2;
    // context has pushed two slots, so env - 2 is the number of arguments. For pb.pack("T", 1, 2)
    // that is 3: arguments 2 and 3 fill the first two fields and further fields are skipped. A nil
    // leaves its field out and still takes up its position.
    if (arg > c.env - 2 || lua_isnil(L, arg)) continue;
    lua_pushlstring(L, f->name.data(), f->name.size());
    lua_pushvalue(L, arg);
    lua_rawset(L, table);
  }
  Busy busy(c.S);
  // Field-number order for this call only, also when the encode raises an error.
  struct Ordered {
    bool& flag;
    bool before;
    ~Ordered() { flag = before; }
  } ordered{c.S.options.encodeOrder, c.S.options.encodeOrder};
  c.S.options.encodeOrder = true;
  // A buffer of its own and not the state's scratch, because pack may be called from a hook while
  // an outer encode is writing there.
  Buffer out;
  encodeMessage(L, c.S, c.env, t, table, out);
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

// pb.unpack(data, type): the fields' values in field-number order.
int l_unpack(lua_State* L) {
  const std::string_view bytes = dataArg(L, 1);
  Ctx c = context(L);
  const Type* t = checkType(L, c.S, 2);
  {
    // The scope ends the busy count as soon as decoding is done; reading the table no longer needs
    // the schema locked.
    Busy busy(c.S);
    decodeMessage(L, c.S, c.env, t, bytes, 0);
  }
  const int table = lua_gettop(L);
  // A C function is guaranteed few free slots, and this one pushes a value for each field of the
  // type.
  luaL_checkstack(L, static_cast<int>(t->ordered.size()) + 4, "too many fields to unpack");
  for (const Field* f : t->ordered) {
    lua_pushlstring(L, f->name.data(), f->name.size());
    // A raw read, so defaults supplied through a metatable are not seen. An absent field yields
    // nil, which keeps the later values in their positions.
    lua_rawget(L, table);
  }
  return static_cast<int>(t->ordered.size());
}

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

// Iterator step for pb.types. The position is held in the closure's upvalue, so loops do not
// disturb each other, and entries whose defined flag is unset are passed over. The current state
// is looked up again at each step.
int typesNext(lua_State* L) {
  Ctx c = context(L);
  const auto& all = c.S.schema.types();
  size_t i = static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(1)));
  while (i < all.size() && !all[i]->defined) ++i;
  if (i >= all.size()) return 0;
  lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
  lua_replace(L, lua_upvalueindex(1));
  pushTypeInfo(L, all[i]);
  return 3;
}

int l_types(lua_State* L) {
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, typesNext, 1);
  return 1;
}

// Pushes name, number, type, default and label, and for a member of a oneof also the oneof's name
// and index: five or seven values. kindName gives null for kinds without a name of their own, and
// then the field's type name is used.
int pushFieldInfo(lua_State* L, PbState& S, const Type* t, const Field* f) {
  lua_pushlstring(L, f->name.data(), f->name.size());
  lua_pushinteger(L, f->number);
  const char* kind = kindName(f->kind);
  if (kind != nullptr)
    lua_pushstring(L, kind);
  else
    lua_pushlstring(L, f->typeName.data(), f->typeName.size());
  pushFieldDefault(L, S, f);
  lua_pushstring(L, f->repeated ? (f->packed ? "packed" : "repeated") : "optional");
  if (f->oneof < 0) return 5;
  const std::string& oneof = t->oneofs[static_cast<size_t>(f->oneof)];
  lua_pushlstring(L, oneof.data(), oneof.size());
  lua_pushinteger(L, f->oneof);
  return 7;
}

int l_field(lua_State* L) {
  Ctx c = context(L);
  const Type* t = testType(L, c.S, 1);
  size_t n = 0;
  const char* name = luaL_checklstring(L, 2, &n);
  const Field* f = t != nullptr ? t->field(std::string_view(name, n)) : nullptr;
  if (f == nullptr) return 0;
  return pushFieldInfo(L, c.S, t, f);
}

// Looks the type up by name at each step and does not keep a pointer, so clearing the type inside
// the loop ends the iteration instead of leaving it on freed memory.
int fieldsNext(lua_State* L) {
  Ctx c = context(L);
  const Type* t = testType(L, c.S, lua_upvalueindex(1));
  const size_t i = static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(2)));
  if (t == nullptr || i >= t->ordered.size()) return 0;
  lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
  lua_replace(L, lua_upvalueindex(2));
  return pushFieldInfo(L, c.S, t, t->ordered[i]);
}

int l_fields(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, fieldsNext, 2);
  return 1;
}

int l_enum(lua_State* L) {
  Ctx c = context(L);
  const Type* t = testType(L, c.S, 1);
  if (t == nullptr || !t->isEnum) return 0;
  // Tests the actual Lua type, so a number maps to a name and a string maps to a number; the
  // string "1" is looked up as a name.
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
  // Taken before context pushes its two slots; afterwards index 2 would exist even when the script
  // passed one argument.
  const int nargs = lua_gettop(L);
  size_t n = 0;
  const char* name = luaL_checklstring(L, 1, &n);
  Ctx c = context(L);
  const std::string_view which(name, n);
  if (which == "*array" || which == "*map") {
    const int slot = which == "*array" ? kEnvArrayMeta : kEnvMapMeta;
    lua_rawgeti(L, c.env, slot);
    if (nargs >= 2) {
      if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
      lua_pushvalue(L, 2);
      lua_rawseti(L, c.env, slot);
    }
    return 1;
  }
  const Type* t = checkType(L, c.S, 1);
  if (nargs < 2) {
    pushDefaults(L, c.S, c.env, t);
    return 1;
  }
  if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
  lua_rawgeti(L, c.env, kEnvUserDefaults);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  // The old value is fetched before the new one is stored and stays on the stack as the result.
  // The stack is then table, old value, key, new value, which makes the table index -4.
  lua_rawget(L, -2);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_pushvalue(L, 2);
  lua_rawset(L, -4);
  resetDefaults(L, c.env);
  return 1;
}

// Common body of pb.hook and pb.encode_hook, which differ just in the table they use. One argument
// reads the hook, a second sets it, and an explicit nil removes it. The previous hook is returned
// in either case, or nil if there was none.
int hookAccess(lua_State* L, int slot) {
  const int nargs = lua_gettop(L);
  Ctx c = context(L);
  const Type* t = checkType(L, c.S, 1);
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

// Options belong to the current state, so switching states switches them too. The name is searched
// in a table of small setters, and the option's name is returned on success.
int l_option(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  Ctx c = context(L);
  Options& o = c.S.options;
  const std::string_view opt(name);
  struct Setter {
    const char* name;
    void (*apply)(Options&);
  };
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
      // Some options affect how default tables are built, so the cached ones are dropped after any
      // change.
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
  if (nargs == 0) {
    currentState(L);
    return 1;
  }
  // Checks the argument before anything changes, so a wrong type raises an error with the current
  // state still in place.
  if (!lua_isnil(L, 1)) toStateBox(L, 1);
  lua_pushlightuserdata(L, const_cast<char*>(&kCurrentKey));
  // A raw registry read and not currentState, which would create a state just to return it. The
  // result is nil when none was current.
  lua_rawget(L, LUA_REGISTRYINDEX);
  setCurrent(L, 1);
  return 1;
}

int l_tohex(lua_State* L) {
  const std::string_view all = dataArg(L, 1);
  pushHex(L, subRange(L, all, 2, 3));
  return 1;
}

// Collects hex digits in pairs and ignores any other character, so spaced output from pb.tohex can
// be read back. "48 65" gives the bytes 72 and 101; a last digit without a partner is dropped.
int l_fromhex(lua_State* L) {
  size_t n = 0;
  const char* s = luaL_checklstring(L, 1, &n);
  std::string out;
  // Holds the first digit of a pair, or -1 while none is waiting; -1 is needed because 0 is a
  // valid digit.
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

// Translates both ways: a single character becomes a kind name, and a longer name, either of a
// kind or of a loaded type, becomes its character. Nothing is returned when there is no match.
int l_typefmt(lua_State* L) {
  size_t n = 0;
  const char* name = luaL_checklstring(L, 1, &n);
  static const char kFormats[] = "\0FfIUiXxbs\0ssuvyYjJ";  // by Kind number
  const std::string_view s(name, n);
  if (n == 1) {
    // Several kinds can share a character, and the lowest-numbered one that has a name wins.
    for (int k = 1; k <= 18; ++k)
      if (kFormats[k] == name[0] && kindName(static_cast<Kind>(k)) != nullptr) {
        lua_pushstring(L, kindName(static_cast<Kind>(k)));
        return 1;
      }
    return 0;
  }
  Kind kind = kindFromName(s);
  if (s == "message" || s == "group") kind = Kind::Message;
  if (s == "enum") kind = Kind::Enum;
  if (kind == Kind::None) {
    Ctx c = context(L);
    const Type* t = c.S.schema.find(s);
    if (t == nullptr) return 0;
    kind = t->isEnum ? Kind::Enum : Kind::Message;
  }
  lua_pushlstring(L, &kFormats[static_cast<int>(kind)], 1);
  return 1;
}

void registerMeta(lua_State* L) {
  // luaL_newmetatable pushes the table whether or not it is new, hence the pop outside the
  // condition. Calling this repeatedly is harmless, and both luaopen_pb and currentState do so.
  if (luaL_newmetatable(L, kStateMeta)) {
    lua_pushcfunction(L, stateGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, stateToString);
    lua_setfield(L, -2, "__tostring");
  }
  lua_pop(L, 1);
}

// Opens a submodule into package.loaded[name] (the cached one when already there).
void openInto(lua_State* L, int module, const char* name, const char* field, lua_CFunction open) {
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(L, -1, name);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, open);
    lua_call(L, 0, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, name);
  }
  lua_setfield(L, module, field);
  lua_pop(L, 1);
}

}  // namespace

// Callers must provide at least three stack slots. With fewer, index 3 would fall on what context
// pushes and be taken for the target table. A table given there is passed to decodeMessage as the
// target, and 0 means there is none.
int decodeCall(lua_State* L, std::string_view bytes) {
  Ctx c = context(L);
  const Type* t = checkType(L, c.S, 1);
  int table = 0;
  if (!lua_isnoneornil(L, 3)) {
    luaL_checktype(L, 3, LUA_TTABLE);
    table = 3;
  }
  Busy busy(c.S);
  decodeMessage(L, c.S, c.env, t, bytes, table);
  return 1;
}

// Returns the current state and leaves its userdata on the stack, which context and l_state rely
// on. When none is current it creates one, registering the metatable first so that this also works
// before the module has been opened.
PbState& currentState(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kCurrentKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    registerMeta(L);
    pushNewState(L);
    setCurrent(L, lua_gettop(L));
  }
  PbState* state = static_cast<StateBox*>(lua_touserdata(L, -1))->state.get();
  if (state == nullptr)
    luaL_error(L, "Failed to use the pb state: it has been freed (the Lua state is closing)");
  return *state;
}

// Reads an integer as 64 raw bits, with negatives in two's complement: -1 becomes UINT64_MAX.
// Accepts numbers and text such as "42", "-#5", "#-5" or "#0x1F". On false, out is left untouched.
bool toInteger(lua_State* L, int idx, uint64_t& out) {
  if (lua_type(L, idx) == LUA_TNUMBER) {
    const double d = lua_tonumber(L, idx);
    // The upper bound is exclusive because 2^63 is exactly representable as a double but does not
    // fit int64_t, and casting it would be undefined. Fractions are cut towards zero. NaN fails
    // each comparison and ends in false.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      out = static_cast<uint64_t>(static_cast<int64_t>(d));
      return true;
    }
    if (d >= 0 && d < 18446744073709551616.0) {
      out = static_cast<uint64_t>(d);
      return true;
    }
    // The double nearest to UINT64_MAX is 2^64, so this value is taken as the maximum and not as
    // an overflow.
    if (d == 18446744073709551616.0) {
      out = UINT64_MAX;
      return true;
    }
    return false;
  }
  if (lua_type(L, idx) != LUA_TSTRING) return false;
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);
  const char* end = s + n;
  while (s < end && (*s == ' ' || *s == '\t')) ++s;
  while (end > s && (end[-1] == ' ' || end[-1] == '\t')) --end;
  bool negative = false;
  if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
  const bool hashed = s < end && *s == '#';
  if (hashed) ++s;
  // A sign may also follow the '#', but just when no minus came before it.
  if (hashed && !negative && s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
  int base = 10;
  // More than two characters are required, so a bare "0x" is not taken for a hex number without
  // digits.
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
    else {
      // Not an integer: a plain numeric text ("1.5e3") still converts as Lua would.
      if (hashed || !lua_isnumber(L, idx)) return false;
      const double d = lua_tonumber(L, idx);
      // Written as a negation so that NaN is rejected too.
      if (!(d >= -9223372036854775808.0 && d < 18446744073709551616.0)) return false;
      out = d < 0 ? static_cast<uint64_t>(static_cast<int64_t>(d)) : static_cast<uint64_t>(d);
      return true;
    }
    // Tests for overflow before multiplying. With v = 1844674407370955161 in base 10, a digit 5
    // gives exactly UINT64_MAX and passes, while a 6 lowers the limit to 1844674407370955160 and
    // is refused.
    if (v > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  out = negative ? ~v + 1 : v;
  return true;
}

// Pushes a 64-bit value in the form chosen by the options. Number mode always gives a double,
// which is exact up to 2^53 in magnitude. The text modes keep all digits behind a '#', a form that
// toInteger reads back.
void pushInt64(lua_State* L, uint64_t v, bool isSigned, Int64As as) {
  const int64_t sv = static_cast<int64_t>(v);
  if (as == Int64As::Number) {
    lua_pushnumber(L, isSigned ? static_cast<double>(sv) : static_cast<double>(v));
    return;
  }
  // Small values stay numbers even in the text modes. The signed range runs from INT32_MIN up to
  // UINT32_MAX, so 4000000000 is a number, while 5000000000 becomes "#5000000000" or
  // "#0x12A05F200".
  const bool fits = isSigned ? (sv >= INT32_MIN && sv <= static_cast<int64_t>(UINT32_MAX)) : v <= UINT32_MAX;
  if (fits) {
    lua_pushnumber(L, isSigned ? static_cast<double>(sv) : static_cast<double>(v));
    return;
  }
  char text[32];
  const bool negative = isSigned && sv < 0;
  // Negated as unsigned, because the magnitude of INT64_MIN does not fit int64_t.
  const uint64_t magnitude = negative ? ~v + 1 : v;
  if (as == Int64As::String)
    std::snprintf(text, sizeof text, "%s#%" PRIu64, negative ? "-" : "", magnitude);
  else
    std::snprintf(text, sizeof text, "%s#0x%" PRIX64, negative ? "-" : "", magnitude);
  lua_pushstring(L, text);
}

// Gives a view of a string, slice or buffer without copying. The bytes still belong to the Lua
// value, so it must stay reachable and unchanged while the view is used. Numbers are refused and
// not converted to text.
bool testData(lua_State* L, int idx, std::string_view& out) {
  if (lua_type(L, idx) == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    out = {s, n};
    return true;
  }
  if (auto* slice = static_cast<SliceBox*>(luaL_testudata(L, idx, kSliceMeta))) {
    out = slice->data == nullptr
              ? std::string_view()
              : std::string_view(slice->data + slice->view.pos, slice->view.end - slice->view.pos);
    return true;
  }
  if (auto* buffer = static_cast<BufferBox*>(luaL_testudata(L, idx, kBufferMeta))) {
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

// Follows the rules of string.sub: one-based, inclusive, negative positions counting from the end.
// For five bytes, i = 2 and j = -1 give j = 5 and so substr(1, 4). Positions outside are clamped,
// and an empty or reversed range gives an empty view.
std::string_view subRange(lua_State* L, std::string_view all, int iIdx, int jIdx) {
  const auto size = static_cast<lua_Integer>(all.size());
  lua_Integer i = luaL_optinteger(L, iIdx, 1);
  lua_Integer j = luaL_optinteger(L, jIdx, -1);
  if (i < 0) i = i + size + 1;
  if (j < 0) j = j + size + 1;
  if (i < 1) i = 1;
  if (j > size) j = size;
  if (i > j) return {};
  return all.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1));
}

void pushHex(lua_State* L, std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Without the unsigned cast a byte of 0x80 or more could be negative and index outside the
    // digit table.
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (i > 0) text.push_back(' ');
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  lua_pushlstring(L, text.data(), text.size());
}

}  // namespace korva::binding::pb

using namespace korva::binding::pb;

// Builds the module table and attaches the submodules to it. No state is created here; that
// happens on the first call that needs one.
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
  luaL_register(L, nullptr, kFunctions);
  openInto(L, module, "pb.slice", "slice", openSlice);
  openInto(L, module, "pb.buffer", "buffer", openBuffer);
  openInto(L, module, "pb.conv", "conv", openConv);
  openInto(L, module, "pb.io", "io", openIo);
  openInto(L, module, "pb.unsafe", "unsafe", openUnsafe);
  return 1;
}

// Lua's loader turns the dots of a module name into underscores, so require("pb.slice") looks for
// this symbol. It and the entry points below need C linkage for that and allow a submodule to be
// loaded without the main one.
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
