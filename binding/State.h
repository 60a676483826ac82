#pragma once
// The script state: one LuaJIT state with its native modules, module loading and registered classes.
// This header is light on purpose; registration templates live in binding/Class.h.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct lua_State;

namespace korva {
class Object;
}

namespace korva::binding {

class State;
namespace detail {
class Registry;
struct RefHolder;
}  // namespace detail

// A Lua error seen by host code: the Lua message and the traceback where it was raised.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(std::string message, std::string traceback);
  const std::string& message() const { return m_message; }
  const std::string& traceback() const { return m_traceback; }

 private:
  std::string m_message;
  std::string m_traceback;
};

// A Lua traceback as a script's author reads it: without the binding layer's own frames ("korva.members",
// and the `error` call they make) and without C functions known only by address. Empty when no frame is
// left.
std::string scriptTraceback(std::string_view traceback);

// Reads a script by the name it was asked for; nothing when no such script exists.
using ScriptLoader = std::function<std::optional<std::string>(std::string_view name)>;

// Shared by a state and everything that refers into it, so references outliving the state stay safe.
struct StateLink {
  State* state = nullptr;
  lua_State* L = nullptr;
  int traceback = -1;  // registry reference of the protected calls' message handler
  // Host callbacks run on this thread, whose stack keeps the message handler at index 1; a callback
  // made while another is running uses the main thread instead.
  lua_State* callbackThread = nullptr;
  int callbackDepth = 0;
};

// A reference from host code to a Lua value (table, function, any value); keeps the value alive.
class LuaRef {
 public:
  LuaRef() = default;
  // Takes a reference to the value at idx of L (which must belong to state).
  LuaRef(State& state, lua_State* L, int idx);
  // True while the reference holds a value and its state is open.
  bool valid() const;
  // Pushes the value onto L (nil when the reference is empty or its state closed).
  void push(lua_State* L) const;
  // The state the value lives in; nullptr when empty or closed.
  State* state() const;
  // Lua type of the value (LUA_TNIL when empty).
  int type() const;
  bool operator==(const LuaRef& o) const;

 private:
  std::shared_ptr<detail::RefHolder> m_holder;
};

// A value passed to or returned from a script function called by name.
using Value = std::variant<std::monostate, bool, double, std::string, Object*, LuaRef>;

// Name of the binding layer's own base script, as the script loader is asked for it.
inline constexpr std::string_view kBaseScriptName = "korva/KorvaBase";
// Text of the base script built into the binary (serve it from a loader when no bundle has it).
std::string_view embeddedBaseScript();
// Path of the base script's source file in the source tree (for packing it into a bundle).
std::string_view baseScriptSourcePath();

class State {
 public:
  // Creates the Lua state with the base libraries; package.path's entries become the search folders and
  // package.path is emptied. require and do-file read only through loader.
  explicit State(ScriptLoader loader = {});
  // Closes the Lua state; references and callbacks that outlive it become inert.
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The main Lua thread.
  lua_State* L() const { return m_L; }
  // The State that owns L (any thread of it).
  static State& from(lua_State* L);

  // Replaces the script loader.
  void setLoader(ScriptLoader loader);
  // Sets what a missing script's error says of where the loader looked (the bundle keys it tried, say);
  // without it the error lists the search folders.
  void setMissingScriptText(std::function<std::string(std::string_view name)> describe) {
    m_missingScriptText = std::move(describe);
  }
  const std::function<std::string(std::string_view)>& missingScriptText() const { return m_missingScriptText; }
  // Adds a search folder; folders only feed the wording of the not-found error.
  void addSearchFolder(std::string folder);
  const std::vector<std::string>& searchFolders() const { return m_searchFolders; }
  // Accepts precompiled chunks when on (off by default: scripts load as text only).
  void setByteMode(bool on) { m_byteMode = on; }
  bool byteMode() const { return m_byteMode; }

  // Opens the native modules "pb" (when built), "bit", "cjson" and "cjson.safe" into package.loaded.
  void openNativeModules();
  // Runs the base script through the loader and looks up the script-side value types.
  void start();
  bool started() const { return m_started; }

  // Loads and runs the script `name` through the loader (do-file); throws ScriptError.
  void doFile(std::string_view name);
  // Lua require of module `name`; throws ScriptError.
  void require(std::string_view name);
  // Compiles and runs a chunk of text; returns its results; throws ScriptError.
  std::vector<Value> doString(std::string_view code, std::string_view chunkName = "=chunk");
  // The table reached from the global table by a dotted path ("LuaGame" or "A.B"), logged when missing.
  std::optional<LuaRef> getTable(std::string_view path);
  // Calls the function at a dotted path with args; nothing (and a log line) when it does not exist.
  std::optional<std::vector<Value>> callFunction(std::string_view path, const std::vector<Value>& args = {});
  // Calls a Lua function (or callable) reference with args and returns all its results.
  std::vector<Value> call(const LuaRef& fn, const std::vector<Value>& args = {});
  // One full garbage collection.
  void collectGarbage();

  // The most memory (bytes) the scripts may hold; an allocation past it fails in the script as "not enough
  // memory", long before the process itself runs out. 0 removes the limit. Starts at defaultMemoryLimit().
  void setMemoryLimit(std::size_t bytes) { m_memory.limit = bytes ? bytes : SIZE_MAX; }
  std::size_t memoryLimit() const { return m_memory.limit == SIZE_MAX ? 0 : m_memory.limit; }
  // What the scripts hold now (bytes).
  std::size_t memoryInUse() const { return m_memory.used; }
  // Half of the physical memory, or of the process's address-space or data limit when that is smaller.
  static std::size_t defaultMemoryLimit();
  // Runs what the memory accounting left pending; called between script instructions (host calls made by
  // scripts, host calls into scripts). Compiled script code cannot fail an allocation safely in this
  // runtime, so once the scripts hold a quarter of their limit the compiler is switched off (and its code
  // dropped) until they hold less than an eighth: an allocation refused at the limit then fails in
  // interpreted code, as the "not enough memory" error.
  void settleMemory();

  // Pushes a dynamic value; reads one (numbers as double, handles of engine objects as Object*).
  void pushValue(lua_State* L, const Value& v);
  Value toValue(lua_State* L, int idx);

  // Internals shared with the registration templates.
  detail::Registry& registry() { return *m_registry; }
  const std::shared_ptr<StateLink>& link() const { return m_link; }
  const ScriptLoader& loader() const { return m_loader; }

 private:
  // The value at a dotted path when it has the Lua type; else logs missingMessage and gives nothing.
  std::optional<LuaRef> valueAtPath(std::string_view path, int luaType, const char* missingMessage);

  // The allocator the state was made with, wrapped to count and limit what scripts hold.
  struct Memory {
    void* (*alloc)(void*, void*, std::size_t, std::size_t) = nullptr;
    void* allocData = nullptr;
    std::size_t used = 0;
    std::size_t limit = SIZE_MAX;
    bool compilerOff = false;  // switched off by settleMemory
    // Whether settleMemory has something to do: the compiler is on above a quarter of the limit, or off
    // below an eighth.
    bool unsettled() const { return compilerOff ? used < limit / 8 : used > limit / 4; }
  };
  static void* allocate(void* memory, void* ptr, std::size_t oldSize, std::size_t newSize);

  Memory m_memory;
  lua_State* m_L = nullptr;
  ScriptLoader m_loader;
  std::vector<std::string> m_searchFolders;
  std::function<std::string(std::string_view)> m_missingScriptText;
  bool m_byteMode = false;
  bool m_started = false;
  std::shared_ptr<StateLink> m_link;
  std::unique_ptr<detail::Registry> m_registry;
};

// Turns the stack-balance check of glue functions on or off (on by default when NDEBUG is not defined).
void setStackChecks(bool on);
bool stackChecksEnabled();
// Called when a glue function leaves the stack unbalanced; the default prints and aborts.
using StackCheckHandler = void (*)(const char* function, int expected, int actual);
void setStackCheckHandler(StackCheckHandler handler);

}  // namespace korva::binding
