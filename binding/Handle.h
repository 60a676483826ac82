#pragma once
// Internals of the binding layer shared by State.cpp and the registration templates: class records,
// userdata handles, glue-function records and the exception-to-Lua-error helper.
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "binding/Messages.h"
#include "binding/State.h"
#include "engine/core/Object.h"

namespace korva::binding {

// A unique address per C++ type, used to recognise a handle's class without any lookup.
template <class T>
struct TypeKey {
  static inline const char id = 0;
};
template <class T>
const void* typeKey() {
  return &TypeKey<std::remove_cv_t<T>>::id;
}

namespace detail {

// What the registry knows about one registered class.
struct ClassInfo {
  std::string name;                      // script name, "A.B" for nested names
  const void* key = nullptr;             // typeKey<T>()
  ClassInfo* base = nullptr;             // registered base class, if any
  void* (*toBase)(void*) = nullptr;      // converts a pointer of this class to its base
  const TypeInfo* engineType = nullptr;  // set for korva::Object subclasses
  void* (*fromObject)(Object*) = nullptr;
  void (*deleteOwned)(void*) = nullptr;  // frees a Lua-owned instance
  int metatable = LUA_NOREF;             // metatable of handles
  // Members of handles by name (chained to the base's): methods are functions, properties are records
  // {getter, setter} (a read-only property has no setter).
  int methods = LUA_NOREF;
  int table = LUA_NOREF;    // the class table scripts see; static functions live in it
  int statics = LUA_NOREF;  // static property records by name (chained)
  int cache = LUA_NOREF;    // weak-valued handles by pointer (non-engine classes)
};

struct EnumInfo {
  std::string name;
  const void* key = nullptr;
  int metatable = LUA_NOREF;
  int values = LUA_NOREF;  // value number -> enum userdata
  std::vector<std::pair<int64_t, std::string>> names;
  const std::string* nameOf(int64_t v) const {
    for (auto& [value, name] : names)
      if (value == v) return &name;
    return nullptr;
  }
};

// Key (as light userdata) under which every class table holds its ClassInfo.
inline const char kClassInfoKey = 0;
// The ClassInfo of the class table at idx, or nullptr.
inline const ClassInfo* classOfTable(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TTABLE) return nullptr;
  lua_pushlightuserdata(L, const_cast<char*>(&kClassInfoKey));
  lua_rawget(L, idx < 0 && idx > LUA_REGISTRYINDEX ? idx - 1 : idx);
  auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return info;
}

inline constexpr uint32_t kHandleMagic = 0x4b4f5256;  // "KORV"
inline constexpr uint32_t kEnumMagic = 0x4b454e4d;

// The userdata behind every script-side object. Engine objects are checked through `life` on each use;
// Lua-owned objects are freed by the collector; shared ones are kept alive by `keep`.
struct Handle {
  uint32_t magic = kHandleMagic;
  bool owned = false;
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;
  std::shared_ptr<ObjectLife> life;  // engine object (or owner of a borrowed member); null otherwise
  std::shared_ptr<void> keep;        // shared ownership, if any
};

struct EnumValue {
  uint32_t magic = kEnumMagic;
  const EnumInfo* info = nullptr;
  int64_t value = 0;
};

// The handle at idx, or nullptr when the value is not one of ours.
inline Handle* toHandle(lua_State* L, int idx) {
  auto* h = static_cast<Handle*>(lua_touserdata(L, idx));
  // Light userdata report length 0, so the size test also rules them out.
  if (!h || lua_objlen(L, idx) != sizeof(Handle) || h->magic != kHandleMagic) return nullptr;
  return h;
}

inline EnumValue* toEnum(lua_State* L, int idx) {
  auto* e = static_cast<EnumValue*>(lua_touserdata(L, idx));
  if (!e || lua_objlen(L, idx) != sizeof(EnumValue) || e->magic != kEnumMagic) return nullptr;
  return e;
}

// The handle's pointer converted to the class `key`, or nullptr when the handle is not of that class.
inline void* castHandle(const Handle* h, const void* key) {
  void* p = h->ptr;
  for (const ClassInfo* c = h->cls; c; c = c->base) {
    if (c->key == key) return p;
    if (!c->toBase) return nullptr;
    p = c->toBase(p);
  }
  return nullptr;
}

// 2 when the handle's class is `key`, 1 when it derives from it, 0 otherwise.
inline int handleMatch(const Handle* h, const void* key) {
  if (h->cls->key == key) return 2;
  return castHandle(h, key) ? 1 : 0;
}

// Thrown inside glue code; converted to a Lua error by catchExcept.
struct DestroyedError : std::exception {
  std::string text;
  explicit DestroyedError(std::string_view type);
  const char* what() const noexcept override { return text.c_str(); }
};
// A value that does not fit the member it was passed to.
struct InvalidArguments : std::exception {
  const char* what() const noexcept override { return "invalid arguments"; }
};

// Throws DestroyedError when the handle's engine object (or owner) is gone.
inline void checkAlive(const Handle* h) {
  if (h->life && !h->life->object) [[unlikely]]
    throw DestroyedError(h->cls->name);
}

// What the slow paths (overload choice, arguments that do not fit, the API reference) know of one parameter
// of a registered function. The functions belong to the parameter's type, so every registered function
// with a parameter of that type shares them: nothing of this is compiled per function.
struct ParamSpec {
  int (*match)(lua_State* L, int idx) = nullptr;  // the type's Stack<>::match
  std::string (*name)(lua_State* L) = nullptr;    // the type as scripts see it ("number", "Transform")
  bool optional = false;                          // std::optional: nil or nothing fits
  bool notNil = false;                            // the object of a method, a registered class by reference
};

// Scores how well the arguments on L fit `count` parameters whose last `defaults` have defaults: 0 when
// they do not fit, else higher for a better fit. With strictCount, extra non-nil arguments do not fit.
int matchParams(lua_State* L, const ParamSpec* params, int count, int defaults, bool strictCount);

// A registered glue function: checks and converts its arguments, calls the host, pushes results.
struct FunctionEntry {
  std::string name;  // "Class.Member", for error messages
  State* state = nullptr;
  int minArgs = 0, maxArgs = 0;
  int whereLevel = 1;  // call level an error is reported at (2 for property accessors run by __index)
  // The parameters (for methods the object first) and how many trailing ones have defaults.
  const ParamSpec* params = nullptr;
  int paramCount = 0, defaultCount = 0;
  bool method = false;
  std::string (*result)(lua_State* L) = nullptr;  // the result as scripts see it; nullptr for none
  virtual ~FunctionEntry() = default;
  // 0 when the arguments on L do not fit; otherwise higher is a better fit.
  virtual int match(lua_State* L) const;
  // Converts the arguments (known to fit), calls, pushes results; returns their count.
  virtual int invoke(lua_State* L) = 0;
  // For the message of a call that does not fit: the parameter list as scripts see it, "(string, number)".
  virtual std::string signature(lua_State* L) const;
  // Why the arguments on L do not fit: the first argument that does not, or the count; empty if unknown.
  virtual std::string mismatch(lua_State* L) const;
  // True for methods, whose first parameter is the object (called with ':').
  virtual bool isMethod() const { return method; }
  // The type of the result as scripts see it; empty for none.
  virtual std::string returns(lua_State* L) const { return result ? result(L) : std::string(); }
};

// The entry of a captureless callable: its entry point (glue's Entry::enter) reads nothing of the entry,
// so an overload set calls it directly and no call is compiled per function for that path.
struct DirectEntry : FunctionEntry {
  int (*direct)(lua_State* L) = nullptr;
  int invoke(lua_State* L) final { return direct(L); }
};

// Pushes "where: invalid arguments to method: name"; returns -1 (the raise-an-error marker).
int pushInvalidArguments(lua_State* L, const char* name, int level);
// The same, followed by what does not fit (the argument, its type, the types expected), when known.
int pushInvalidArguments(lua_State* L, const FunctionEntry& entry);
// Pushes the text of a caught exception as the error value (a script error keeps its message); returns -1.
int pushException(lua_State* L, const std::exception& e, int level);
// Reports an unbalanced stack to the handler.
void stackUnbalanced(const char* function, int expected, int actual);

// The one check every host call from a script passes (one load and compare on the fast path). It trips
// when the call's frame lies below t_entryFloor, which is the running thread's stack floor, or the top of
// the address space while the script state has work pending that must run between script instructions
// (see State::settleMemory). Recursion through host calls (an Awake that instantiates its own prefab, a
// listener that invokes its own event) nests C frames without bound: a call entered below the stack floor
// raises "stack overflow" instead of running, so the innermost call fails as a script error and what is
// left of the stack carries that error back through every level.
inline thread_local const char* t_stackFloor = nullptr;  // null on threads that created no script state
inline thread_local const char* t_entryFloor = nullptr;
[[gnu::always_inline]] inline bool entryGuardTripped() {
  return static_cast<const char*>(__builtin_frame_address(0)) < t_entryFloor;
}
// Sets the stack floor of the calling thread: its stack's lowest address plus a reserve for the unwinding.
void setStackFloorOfThisThread();
// Makes the next host call on this thread take the slow path (pending work of a script state).
inline void armEntryGuard() {
  t_entryFloor = reinterpret_cast<const char*>(UINTPTR_MAX);
}
// The slow path of a tripped guard: raises "where: stack overflow" (a Lua error, so it does not return)
// when the stack is exhausted, else runs the pending work and returns.
[[gnu::noinline, gnu::cold]] void enterGuarded(lua_State* L);
// Pushes "where: stack overflow"; returns -1 (the raise-an-error marker).
int pushStackOverflow(lua_State* L, int level);

extern bool g_stackChecks;

// Runs body (which returns a result count, or -1 with an error value pushed) and turns any C++
// exception into the error value. Never raises: the caller raises after this returns, so no C++ object
// and no catch block is alive when Lua unwinds.
template <class Body>
inline int catchExcept(lua_State* L, const char* name, int level, Body&& body) {
  const int top = lua_gettop(L);
  int n;
  try {
    n = body();
  } catch (const InvalidArguments&) {
    n = -2;
  } catch (const std::exception& e) {
    return pushException(L, e, level);
  }
  if (n == -2) return pushInvalidArguments(L, name, level);
  if (g_stackChecks && n >= 0 && lua_gettop(L) != top + n) stackUnbalanced(name, top + n, lua_gettop(L));
  return n;
}

// The entry behind the running glue function (its upvalue 1).
inline FunctionEntry* entryOf(lua_State* L) {
  return static_cast<FunctionEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Checks the stack after a glue function returned n results (stack checks on).
void checkStack(lua_State* L, int top, int n);

// The C function behind every registered glue function. Entry::enter converts, calls and pushes, and
// returns the result count, or -2 for arguments that do not fit. Exceptions are caught here and turned
// into the Lua error raised below, after every C++ object of the call is gone. The entry (upvalue 1) is
// only read on paths that need it, so captureless callables cost no upvalue access.
template <class Entry>
int glue(lua_State* L) {
  if (entryGuardTripped()) [[unlikely]]
    enterGuarded(L);
  const int top = g_stackChecks ? lua_gettop(L) : 0;
  int n;
  try {
    n = Entry::enter(L);
  } catch (const InvalidArguments&) {
    n = -2;
  } catch (const std::exception& e) {
    n = pushException(L, e, entryOf(L)->whereLevel);
  }
  if (n >= 0) [[likely]] {
    if (g_stackChecks) [[unlikely]]
      checkStack(L, top, n);
    return n;
  }
  if (n == -2) pushInvalidArguments(L, *entryOf(L));
  return lua_error(L);
}

// Several entries under one name; the best-fitting one runs.
struct OverloadSet final : FunctionEntry {
  std::vector<FunctionEntry*> candidates;
  mutable FunctionEntry* chosen = nullptr;
  int match(lua_State* L) const override;
  int invoke(lua_State* L) override;
  std::string signature(lua_State*) const override { return {}; }
  std::string mismatch(lua_State* L) const override;
  bool isMethod() const override { return !candidates.empty() && candidates[0]->isMethod(); }
  static int enter(lua_State* L) {
    auto* set = static_cast<OverloadSet*>(entryOf(L));
    return set->match(L) ? set->chosen->invoke(L) : -2;
  }
};

struct StateCache {
  lua_State* L = nullptr;
  State* state = nullptr;
};
inline thread_local StateCache t_stateCache;
// The State of L (any thread of it), through a one-entry cache.
inline State& stateOf(lua_State* L) {
  if (t_stateCache.L == L) [[likely]]
    return *t_stateCache.state;
  State& s = State::from(L);
  t_stateCache = {L, &s};
  return s;
}

// Everything a State knows about its registered classes, enums and functions.
class Registry {
 public:
  explicit Registry(State& state);
  State& state;

  // Creates the record, tables and metatable of a class; nested names create their parent tables.
  ClassInfo& addClass(std::string_view name, const void* key, const void* baseKey);
  ClassInfo* findClass(const void* key) const;
  // Makes engine objects of info's engine type (and unregistered subtypes) use this class.
  void indexEngineType(ClassInfo& info);
  // Makes handles callable: __call runs the method `name`.
  void setCallFromMethod(ClassInfo& info, const char* name);
  // The nearest registered class of an engine type (cached), or nullptr.
  ClassInfo* classOfEngineType(const TypeInfo* type);
  EnumInfo& addEnum(std::string_view name, const void* key);
  EnumInfo* findEnum(const void* key) const;
  void addEnumValue(EnumInfo& info, std::string_view name, int64_t value);

  // Stores entry and sets it as `name` in the table at idx (or at integer key slot when slot > 0); a
  // second entry of the same name in the same table makes an overload set.
  void addFunction(lua_State* L, int tableIdx, std::string_view name, std::unique_ptr<FunctionEntry> entry,
                   lua_CFunction fn, int slot = 0);
  // Names entry `owner.name` and stores it as `name` in the table behind registry reference tableRef
  // (LUA_NOREF: the globals), or with slot 1 or 2 as the getter or setter of the property record `name`.
  void addEntry(int tableRef, int slot, std::string_view owner, std::string_view name,
                std::unique_ptr<FunctionEntry> entry, lua_CFunction fn);
  // Pushes the property record `name` of the members table at tableIdx, creating it (own, not inherited).
  static void pushPropertyRecord(lua_State* L, int tableIdx, std::string_view name);
  // Adds a raw lua_CFunction that still runs under catchExcept and the stack check.
  void addRawFunction(lua_State* L, int tableIdx, std::string_view name, std::string fullName,
                      lua_CFunction fn);
  // Sets value (popped) as field name of the table at tableIdx, bypassing metamethods.
  static void rawSetField(lua_State* L, int tableIdx, std::string_view name);

  // Pushes the handle of an engine object (the same userdata each time), or nil.
  void pushObject(lua_State* L, Object* obj);
  // Pushes a handle for ptr of class cls; `life` ties it to an engine object, `keep` shares ownership,
  // owned makes Lua free it. Handles are cached by pointer so the same object is the same userdata.
  void pushHandle(lua_State* L, const ClassInfo& cls, void* ptr, std::shared_ptr<ObjectLife> life,
                  std::shared_ptr<void> keep, bool owned);
  void pushEnum(lua_State* L, const EnumInfo& info, int64_t value);

  int objectCache = LUA_NOREF;
  int traceback = LUA_NOREF;      // the message handler of protected calls
  int lastTraceback = LUA_NOREF;  // where the handler leaves the traceback
  int commonMethods = LUA_NOREF;  // methods every handle has (IsNull)
  int memberFactory = LUA_NOREF;  // Lua function building __index/__newindex closures
  int staticFactory = LUA_NOREF;
  int listFactory = LUA_NOREF;
  int valueTypes[6] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};
  enum ValueType { kVector2, kVector3, kVector4, kColor, kQuaternion, kRect };
  // The field names of the value types, interned once and held here, so a conversion pushes each key
  // with one array read instead of hashing the name again.
  enum FieldKey { kX, kY, kZ, kW, kR, kG, kB, kA, kWidth, kHeight, kFieldKeys };
  int fieldKeys[kFieldKeys] = {};
  std::shared_ptr<void> waits;  // the script waits' running coroutines (Frame.cpp)

  // Every registered class and enumeration, in registration order (for the generated reference).
  const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return m_classes; }
  const std::vector<std::unique_ptr<EnumInfo>>& enums() const { return m_enums; }
  // The registered entry behind the glue closure at idx, or nullptr for any other value.
  const FunctionEntry* entryOfFunction(lua_State* L, int idx) const;

 private:
  std::vector<std::unique_ptr<ClassInfo>> m_classes;
  std::unordered_map<const void*, ClassInfo*> m_byKey;
  std::unordered_map<const TypeInfo*, ClassInfo*> m_byEngineType;
  std::unordered_map<const TypeInfo*, ClassInfo*> m_engineMemo;
  std::vector<std::unique_ptr<EnumInfo>> m_enums;
  std::unordered_map<const void*, EnumInfo*> m_enumsByKey;
  std::vector<std::unique_ptr<FunctionEntry>> m_functions;
  std::unordered_map<std::string, OverloadSet*> m_overloads;
  std::unordered_map<std::string, FunctionEntry*> m_firstEntry;
};

// Pushes the value of a registry reference.
inline void pushRef(lua_State* L, int ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}
// Pops the top value into a new registry reference.
inline int popRef(lua_State* L) {
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Calls the function below nargs arguments on L under the traceback handler; nresults as lua_pcall.
// On error restores the stack to below the function and throws ScriptError.
void protectedCall(State& state, lua_State* L, int nargs, int nresults);
// The same with the traceback handler already pushed at handlerIdx (below the function); on error the
// stack is left at handlerIdx - 1.
void protectedCallAt(State& state, lua_State* L, int handlerIdx, int nargs, int nresults);
// Builds a ScriptError from the error value on top of L and the handler's traceback.
ScriptError takeError(State& state, lua_State* L);

// Shared by every LuaRef and callback: the registry reference and the state it belongs to.
struct RefHolder {
  std::shared_ptr<StateLink> link;
  int ref = LUA_NOREF;
  RefHolder(std::shared_ptr<StateLink> l, int r) : link(std::move(l)), ref(r) {}
  ~RefHolder();
  RefHolder(const RefHolder&) = delete;
  RefHolder& operator=(const RefHolder&) = delete;
};

}  // namespace detail
}  // namespace korva::binding
