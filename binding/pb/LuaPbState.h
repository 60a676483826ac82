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

// One "pb" state: the types it knows and the options its encoder and decoder follow.
struct PbState {
  Schema schema;
  Options options;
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
  kEnvArrayMeta,
  kEnvMapMeta,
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

// Pushes the current state's userdata (making one when there is none) and returns its record.
PbState& currentState(lua_State* L);

// Bytes given as a string, a pb.Slice (its current view) or a pb.Buffer; raises an error otherwise.
std::string_view dataArg(lua_State* L, int idx);
// The same, or nothing (empty view, false) when the value is not one of those.
bool testData(lua_State* L, int idx, std::string_view& out);

// Reads an integer from a number or a string ("12", "-#45645674567", "#0x7f"); false if neither.
bool toInteger(lua_State* L, int idx, uint64_t& out);
// Pushes a 64-bit value as the option says: a number when it fits 32 bits, else a number or a "#" string.
void pushInt64(lua_State* L, uint64_t v, bool isSigned, Int64As as);

// Encodes the table at idx as a message of type t, appending to out.
void encodeMessage(lua_State* L, PbState& S, int env, const Type* t, int idx, Buffer& out);
// Decodes bytes as a message of type t into the table at tableIdx (0: a new table); pushes the table.
void decodeMessage(lua_State* L, PbState& S, int env, const Type* t, std::string_view bytes, int tableIdx);
// Pushes the default table of t (computed once per options and definition).
void pushDefaults(lua_State* L, PbState& S, int env, const Type* t);
// Pushes the default value of a field, or nil when it has none.
void pushFieldDefault(lua_State* L, PbState& S, const Field* f);
// Forgets the default tables computed so far (after a load, clear or option change).
void resetDefaults(lua_State* L, int env);

// pb.decode with the type at 1 and the optional table at 3 (the stack holds exactly three arguments),
// over bytes given separately; pushes the table.
int decodeCall(lua_State* L, std::string_view bytes);

// Opens the submodules; each leaves its table on the stack.
int openSlice(lua_State* L);
int openBuffer(lua_State* L);
int openConv(lua_State* L);
int openIo(lua_State* L);
int openUnsafe(lua_State* L);

// Hex text of bytes ("0A 04 69 6C"), as pb.tohex and buffer:tohex write it.
void pushHex(lua_State* L, std::string_view bytes);
// Turns 1-based, possibly negative, inclusive positions i..j into a byte range of a size-long text.
std::string_view subRange(lua_State* L, std::string_view all, int iIdx, int jIdx);

}  // namespace korva::binding::pb

namespace korva::binding::pb {
// Makes a slice over memory the caller keeps alive (pb.unsafe.slice); pushes it.
int newUnsafeSlice(lua_State* L, const char* data, size_t size);
}  // namespace korva::binding::pb
