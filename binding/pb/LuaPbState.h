#pragma once

// What the parts of the "pb" module share: the per-state record (schema, options, scratch buffer), the
// Lua objects that hold it, and the argument helpers. Included only by binding/pb/*.cpp.

#include "binding/pb/PbSchema.h"
#include "binding/pb/PbWire.h"

#include <lua.hpp>

#include <memory>
#include <string_view>
#include <vector>

namespace korva::binding::pb {

enum class Int64As : uint8_t { Number, String, HexString };
enum class Defaults : uint8_t { Auto, None, Use, Metatable };

struct Options {
  bool enumAsValue = false;
  Int64As int64As = Int64As::Number;
  Defaults defaults = Defaults::Auto;
  bool hooks = false;
  bool encodeHooks = false;
  bool encodeDefaults = false;
  bool decodeDefaultArray = false;
  bool decodeDefaultMessage = false;
  bool encodeOrder = false;
};

// One "pb" state: the types it knows and the options its encoder and decoder follow. A Lua state has
// states of its own; pb.unsafe.use("global") shares one between every Lua state of the process.
struct PbState {
  Schema schema;
  Options options;
  bool userDefaults =
      false;      // a default table of the script's was set (pb.defaults(type, table)) since pb.clear()
  int busy = 0;   // encodes and decodes running (load and clear refuse meanwhile)
  int depth = 0;  // nesting of encodes and decodes, so the scratch buffer is only shared by the outer one
  Buffer scratch;
};

// The Lua side of a state: a userdata "pb.State" whose environment table holds its Lua objects
// (hooks, defaults, the anchored field names). These are the environment's keys.
enum EnvSlot {
  kEnvHooks = 1,
  kEnvEncodeHooks,
  kEnvDefaults,
  kEnvUserDefaults,
  kEnvMetatables,
  kEnvNames,
  kEnvArrayMeta,  // the metatable of decoded repeated fields (pb.defaults "*arr"), or nil
  kEnvMapMeta,    // the metatable of decoded maps (pb.defaults "*map"), or nil
  kEnvCount
};

struct StateBox {
  std::shared_ptr<PbState> state;
};

// A pb.Slice: a read cursor over bytes it keeps alive (its environment holds the string), with a stack
// of nested views. Offsets are 0-based; end is one past the last byte.
struct SliceView {
  size_t pos = 0;
  size_t start = 0;
  size_t end = 0;
};
struct SliceBox {
  const char* data = nullptr;
  size_t size = 0;
  SliceView view;
  std::vector<SliceView> saved;
};

// A pb.Buffer: bytes being written.
struct BufferBox {
  Buffer buffer;
};

inline constexpr const char* kStateMeta = "pb.State";
inline constexpr const char* kSliceMeta = "pb.Slice";
inline constexpr const char* kBufferMeta = "pb.Buffer";

// A stack index that stays valid as values are pushed (LuaJIT has no lua_absindex).
inline int absIndex(lua_State* L, int idx) {
  return idx > 0 || idx <= LUA_REGISTRYINDEX ? idx : lua_gettop(L) + idx + 1;
}

// Pushes t's hook from the environment slot (kEnvHooks or kEnvEncodeHooks) and returns true; pushes
// nothing and returns false when t has none.
inline bool pushHook(lua_State* L, int env, int slot, const Type* t) {
  lua_rawgeti(L, env, slot);
  lua_pushlightuserdata(L, const_cast<Type*>(t));
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_type(L, -1) == LUA_TFUNCTION) return true;
  lua_pop(L, 1);
  return false;
}

// Pushes the current state's userdata (making one when there is none) and returns its record.
PbState& currentState(lua_State* L);

// Bytes given as a string, a pb.Slice (its current view) or a pb.Buffer; raises an error otherwise.
std::string_view dataArg(lua_State* L, int idx);
// The same, or nothing (empty view, false) when the value is not one of those.
bool testData(lua_State* L, int idx, std::string_view& out);

// How a Lua value reads as a 64-bit integer.
enum class IntRead : uint8_t {
  Ok,
  BadType,    // neither a number nor a string
  BadText,    // a string that is no integer text
  NoInteger,  // a number (or numeric text) out of the 64-bit range, infinite or NaN
};
// Reads an integer from a number (fractions are cut) or a string: decimal or "0x" hex digits after any
// number of signs, with an optional '#' among them ("12", "-#45645674567", "#-5", "---1", "#0x7f"), or a
// numeric text as Lua reads it ("1e3"). Values from 2^63 up read as unsigned.
IntRead readInteger(lua_State* L, int idx, uint64_t& out);
// The integer argument at idx, raising "number/string expected", "integer format error: 'x'" or
// "number has no integer representation" (pb.conv, the raw formats of pb.buffer).
uint64_t checkInteger(lua_State* L, int idx);

// Pushes a 64-bit value as the option says. Numbers by default (signed or unsigned as given; beyond
// 2^53 rounded); with int64_as_string / int64_as_hexstring a value outside [-2^31, 2^32) comes back as
// "#12345678901" / "#0x2DFDC1C35", negative ones with the sign after the '#' ("#-9223372036854775808").
void pushInt64(lua_State* L, uint64_t v, bool isSigned, Int64As as);
// Pushes a raw 64-bit wire value (an undeclared enum number, a pb.conv result): the signed value as a
// number, or the unsigned value under the string options.
inline void pushWire64(lua_State* L, uint64_t v, Int64As as) {
  pushInt64(L, v, as == Int64As::Number, as);
}

// Encodes the table at idx as a message of type t, appending to out.
void encodeMessage(lua_State* L, PbState& S, int env, const Type* t, int idx, Buffer& out);
// pb.pack: encodes the values at first..last as t's fields in field-number order (no encode hook of t
// itself); an error names the argument that caused it.
void encodeFields(lua_State* L, PbState& S, int env, const Type* t, int first, int last, Buffer& out);
// Decodes bytes as a message of type t into the table at tableIdx (0: a new table); pushes the table.
void decodeMessage(lua_State* L, PbState& S, int env, const Type* t, std::string_view bytes, int tableIdx);
// pb.unpack: decodes bytes as t and pushes its fields' values in field-number order, an absent field as
// its default value (a message field: an empty message of its type) when the options give t defaults;
// no decode hook of t itself runs. Returns how many it pushed.
int unpackMessage(lua_State* L, PbState& S, int env, const Type* t, std::string_view bytes);
// Pushes the default table of t (computed once per options and definition; its __index is itself, so it
// can serve as the metatable of decoded messages).
void pushDefaults(lua_State* L, PbState& S, int env, const Type* t);
// Pushes the default value of a field, or nil when it has none. A declared default that does not read
// as a value of the field's type counts as none.
void pushFieldDefault(lua_State* L, PbState& S, const Field* f);
// True when the options give decoded messages of t their default values.
bool usesDefaults(const PbState& S, const Type* t);
// Forgets the default tables computed so far (after a load, clear or option change).
void resetDefaults(lua_State* L, int env);

// pb.decode with the type at 1 and the optional table at 3 (the stack holds exactly three arguments),
// over bytes given separately; pushes the table.
int decodeCall(lua_State* L, std::string_view bytes);
// pb.load over bytes given separately: true, offset or false, offset.
int loadCall(lua_State* L, std::string_view bytes);

// pb.unsafe.use: makes the current state the process-wide one that every Lua state choosing it shares
// (global), or this Lua state's own again (local).
void useSharedState(lua_State* L, bool global);

// Opens the submodules; each leaves its table on the stack.
int openSlice(lua_State* L);
int openBuffer(lua_State* L);
int openConv(lua_State* L);
int openIo(lua_State* L);
int openUnsafe(lua_State* L);

// Hex text of bytes ("0A 04 69 6C"), as pb.tohex and buffer:tohex write it.
void pushHex(lua_State* L, std::string_view bytes);
// Makes the module table callable: module(...) is module.new(...).
void setCallableModule(lua_State* L, int module);
// Turns 1-based, possibly negative, inclusive positions i..j into a byte range of a size-long text.
std::string_view subRange(lua_State* L, std::string_view all, int iIdx, int jIdx);

}  // namespace korva::binding::pb

namespace korva::binding::pb {
// Makes a slice over memory the caller keeps alive (pb.unsafe.slice); pushes it.
int newUnsafeSlice(lua_State* L, const char* data, size_t size);
}  // namespace korva::binding::pb
