// The script state: creation, native modules, start, protected calls and dynamic values.
#include "binding/State.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "binding/Class.h"
#include "binding/Loader.h"
#include "engine/core/Log.h"

#if __has_include("binding/pb/LuaPb.h")
#include "binding/pb/LuaPb.h"
// Gates the "pb" entry in openNativeModules, so a build without that header still compiles and
// simply lacks the module.
#define KORVA_HAVE_PB 1
#endif

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace korva::binding {

namespace {

// Its address, not its value, is the registry key of the State pointer; an address can't clash
// with string keys or luaL_ref's integers.
const char kStateKey = 0;

// Message handler of every protected call: leaves the traceback aside and the error value unchanged.
int tracebackHandler(lua_State* L) {
  // Level 1 leaves this handler's own frame out of the trace.
  luaL_traceback(L, L, nullptr, 1);
  std::string traceback = scriptTraceback(lua_tostring(L, -1));
  lua_pop(L, 1);
  lua_pushlstring(L, traceback.data(), traceback.size());
  // Upvalue 1 carries the registry slot lastTraceback, where takeError picks the text up once the
  // call has unwound.
  lua_rawseti(L, LUA_REGISTRYINDEX, int(lua_tointeger(L, lua_upvalueindex(1))));
  lua_settop(L, 1);
  return 1;
}

// Splits package.path into folders: "/a/b/?.lua" and "/a/b/?/init.lua" both give "/a/b".
std::vector<std::string> foldersOfPath(std::string_view path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view entry = path.substr(start, end - start);
    size_t q = entry.find('?');
    // Cutting at '?' turns "?.lua" into an empty entry, which is dropped below, while "/?.lua"
    // stays "/" because the slash trimming stops at one character.
    if (q != std::string_view::npos) entry = entry.substr(0, q);
    while (entry.size() > 1 && entry.back() == '/') entry.remove_suffix(1);
    if (!entry.empty()) {
      std::string folder(entry);
      bool seen = false;
      for (auto& f : out) seen = seen || f == folder;
      if (!seen) out.push_back(std::move(folder));
    }
    start = end + 1;
  }
  return out;
}

// Korva.logError(message, traceback): the base script reports failing frame listeners through the log.
int logError(lua_State* L) {
  // The argument checks may raise a Lua error, so they stay outside the C++ callback.
  const char* m = luaL_checkstring(L, 1);
  const char* tb = luaL_optstring(L, 2, "");
  int n = detail::catchExcept(L, "Korva.logError", 1, [&] {
    Log::error(m, scriptTraceback(tb));
    return 0;
  });
  // A negative count means the error is on top of the stack; it is raised here, after the
  // callback's C++ objects are gone.
  if (n < 0) return lua_error(L);
  return 0;
}

// Order and count must match Registry::valueTypes and the loop in start(), which use the same
// index for both.
const char* kValueTypeNames[] = {"Vector2", "Vector3", "Vector4", "Color", "Quaternion", "Rect"};

}  // namespace

// Splits the text into lines, filters them and joins the rest. The "stack traceback:" heading has
// no leading tab, so it is kept but not counted as a frame; a trace with nothing but the heading
// left becomes empty.
std::string scriptTraceback(std::string_view traceback) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= traceback.size();) {
    size_t end = traceback.find('\n', start);
    if (end == std::string_view::npos) end = traceback.size();
    lines.push_back(traceback.substr(start, end - start));
    start = end + 1;
  }
  auto own = [](std::string_view line) { return line.find("korva.members:") != std::string_view::npos; };
  std::string out;
  size_t frames = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    bool cFunction = line.starts_with("\t[C]:");
    // An "in function 'error'" line goes only when the next line is a korva.members frame; a
    // script's own call to error stays visible.
    if (own(line) || (cFunction && line.find(" 0x") != std::string_view::npos) ||
        (cFunction && line.ends_with("'error'") && i + 1 < lines.size() && own(lines[i + 1])))
      continue;
    if (line.starts_with("\t")) ++frames;
    if (!out.empty()) out += '\n';
    out += line;
  }
  return frames ? out : std::string();
}

// The base is initialised first and copies message, so moving it into m_message afterwards is
// fine.
ScriptError::ScriptError(std::string message, std::string traceback)
    : std::runtime_error(message), m_message(std::move(message)), m_traceback(std::move(traceback)) {}

// luaL_ref pops the pushed copy, leaving L's stack as it was. A nil value yields LUA_REFNIL, which
// valid() reports as false. The holder shares the link, not the State, so it can outlive the state
// and notice that it closed.
LuaRef::LuaRef(State& state, lua_State* L, int idx) {
  lua_pushvalue(L, idx);
  m_holder = std::make_shared<detail::RefHolder>(state.link(), luaL_ref(L, LUA_REGISTRYINDEX));
}

bool LuaRef::valid() const {
  return m_holder && m_holder->link->state && m_holder->ref != LUA_REFNIL;
}

void LuaRef::push(lua_State* L) const {
  if (m_holder && m_holder->link->state)
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_holder->ref);
  else
    lua_pushnil(L);
}

State* LuaRef::state() const {
  return m_holder ? m_holder->link->state : nullptr;
}

int LuaRef::type() const {
  State* s = state();
  if (!s) return LUA_TNIL;
  push(s->L());
  int t = lua_type(s->L(), -1);
  lua_pop(s->L(), 1);
  return t;
}

bool LuaRef::operator==(const LuaRef& o) const {
  State* s = state();
  // Two references without an open state are equal, whatever they once held; references into
  // different states differ. Otherwise the comparison is raw, so no __eq metamethod runs.
  if (!s || s != o.state()) return !s && !o.state();
  push(s->L());
  o.push(s->L());
  bool eq = lua_rawequal(s->L(), -1, -2);
  lua_pop(s->L(), 2);
  return eq;
}

namespace {
// The engine log shows a script error's Lua traceback as its stack text.
bool describeScriptError(const std::exception& e, std::string& message, std::string& stack) {
  auto* se = dynamic_cast<const ScriptError*>(&e);
  if (!se) return false;
  message = se->message();
  stack = se->traceback();
  return true;
}
}  // namespace

// Takes the smallest of the known limits and halves it: 16 GiB of memory with a 4 GiB
// address-space limit gives 2 GiB. SIZE_MAX stands for "no limit known" and is returned unhalved,
// which memoryLimit() reports as 0.
std::size_t State::defaultMemoryLimit() {
  std::size_t total = SIZE_MAX;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) total = std::size_t(pages) * std::size_t(pageSize);
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      total = std::min<std::size_t>(total, limit.rlim_cur);
  }
  return total == SIZE_MAX ? SIZE_MAX : total / 2;
}

// Counts what the state holds and refuses to grow past the limit; shrinking and freeing always succeed,
// as the runtime requires. A refused allocation becomes the runtime's "not enough memory" error.
void* State::allocate(void* memory, void* ptr, std::size_t oldSize, std::size_t newSize) {
  auto& m = *static_cast<Memory*>(memory);
  // The min keeps the subtraction from wrapping when the limit was lowered below what is already
  // in use. With limit 100 and used 90, growing a block from 10 to 20 bytes passes and from 10 to
  // 21 is refused.
  if (newSize > oldSize && newSize - oldSize > m.limit - std::min(m.used, m.limit)) return nullptr;
  void* p = m.alloc(m.allocData, ptr, oldSize, newSize);
  // A null result with newSize 0 is a successful free and must be counted; a null result otherwise
  // is a failure that leaves the old block, and the count, unchanged.
  if (p || newSize == 0) m.used = m.used - oldSize + newSize;
  // The compiler can't be switched from inside an allocation, so this only requests it;
  // settleMemory does the work at a later entry.
  if (m.unsettled()) [[unlikely]]
    detail::armEntryGuard();
  return p;
}

void State::settleMemory() {
  // Disarms the entry guard first, also when there turns out to be nothing to settle. The gap
  // between the two thresholds prevents flapping: with an 800 MB limit the compiler goes off above
  // 200 MB and comes back below 100 MB.
  detail::t_entryFloor = detail::t_stackFloor;
  Memory& m = m_memory;
  if (!m.unsettled()) return;
  auto mb = [](std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; };
  if (!m.compilerOff) {
    // Off first, so no trace is being made while the compiled code is dropped.
    luaJIT_setmode(m_L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    luaJIT_setmode(m_L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
    m.compilerOff = true;
    Log::warning("Scripts hold " + mb(m.used) + " of their " + mb(m.limit) +
                 " memory limit: compiled script code is off until they hold less than " + mb(m.limit / 8));
  } else {
    luaJIT_setmode(m_L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    m.compilerOff = false;
    Log::info("Scripts hold " + mb(m.used) + " of their memory limit again: compiled script code is back on");
  }
}

State::State(ScriptLoader loader) : m_loader(std::move(loader)) {
  Log::addExceptionDescriber(&describeScriptError);
  detail::setStackFloorOfThisThread();
  m_L = luaL_newstate();
  if (!m_L) throw std::runtime_error("Failed to create the script state: out of memory");
  // The runtime's own allocator stays (it may need memory of a particular kind); it is wrapped.
  m_memory.alloc = lua_getallocf(m_L, &m_memory.allocData);
  // Memory allocated before the wrapper is installed must be counted too, or freeing it later
  // would wrap the total below zero. GCCOUNT gives KiB and GCCOUNTB the remaining bytes: 23 and
  // 512 make 24064.
  m_memory.used = std::size_t(lua_gc(m_L, LUA_GCCOUNT, 0)) * 1024 + std::size_t(lua_gc(m_L, LUA_GCCOUNTB, 0));
  m_memory.limit = defaultMemoryLimit();
  // The runtime keeps this pointer into the State until lua_close, so the State must stay at its
  // address.
  lua_setallocf(m_L, &State::allocate, &m_memory);
  luaL_openlibs(m_L);
  m_link = std::make_shared<StateLink>();
  m_link->state = this;
  // State::from depends on this entry, so it is set before the registry and the loaders are built.
  lua_pushlightuserdata(m_L, const_cast<char*>(&kStateKey));
  lua_pushlightuserdata(m_L, this);
  lua_rawset(m_L, LUA_REGISTRYINDEX);

  lua_getglobal(m_L, "package");
  lua_getfield(m_L, -1, "path");
  if (const char* path = lua_tostring(m_L, -1)) m_searchFolders = foldersOfPath(path);
  lua_pop(m_L, 1);
  // With both paths empty, the stock searchers have no file to find; the old folders live on in
  // m_searchFolders for error wording.
  lua_pushliteral(m_L, "");
  lua_setfield(m_L, -2, "path");
  lua_pushliteral(m_L, "");
  lua_setfield(m_L, -2, "cpath");
  lua_pop(m_L, 1);

  m_registry = std::make_unique<detail::Registry>(*this);
  // The handler needs the slot number as its upvalue, so the registry, which owns the slot, has to
  // exist first.
  lua_pushinteger(m_L, m_registry->lastTraceback);
  lua_pushcclosure(m_L, &tracebackHandler, 1);
  m_registry->traceback = luaL_ref(m_L, LUA_REGISTRYINDEX);
  m_link->L = m_L;
  m_link->traceback = m_registry->traceback;
  m_link->callbackThread = lua_newthread(m_L);
  luaL_ref(m_L, LUA_REGISTRYINDEX);  // kept for the life of the state
  lua_rawgeti(m_link->callbackThread, LUA_REGISTRYINDEX, m_registry->traceback);
  installLoaders(*this);
  lua_newtable(m_L);
  lua_pushcfunction(m_L, &logError);
  lua_setfield(m_L, -2, "logError");
  lua_setglobal(m_L, "Korva");
}

State::~State() {
  if (detail::t_stateCache.state == this) detail::t_stateCache = {};
  // Cleared before lua_close so that references touched by finalizers already see a closed state.
  m_link->state = nullptr;
  lua_close(m_L);
  // Finalizers run inside lua_close and could have cached this state again; a stale entry would
  // point at a dead State.
  if (detail::t_stateCache.state == this) detail::t_stateCache = {};
  // Released after lua_close, since finalizers may still need the class registry.
  m_registry.reset();
}

// Threads of one Lua state share its registry, so a coroutine finds the same State. The result is
// dereferenced unchecked: L must come from a state that this class created.
State& State::from(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kStateKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* s = static_cast<State*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return *s;
}

void State::setLoader(ScriptLoader loader) {
  m_loader = std::move(loader);
}

void State::addSearchFolder(std::string folder) {
  for (auto& f : m_searchFolders)
    if (f == folder) return;
  m_searchFolders.push_back(std::move(folder));
}

void State::openNativeModules() {
  lua_State* L = m_L;
  const int top = lua_gettop(L);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  const int loaded = lua_gettop(L);
  // Calls the opener without arguments and stores its one result in package.loaded under name,
  // where require finds it without a search. A failing opener throws ScriptError.
  auto open = [&](const char* name, lua_CFunction fn) {
    lua_pushcfunction(L, fn);
    detail::protectedCall(*this, L, 0, 1);
    lua_setfield(L, loaded, name);
  };
#ifdef KORVA_HAVE_PB
  open("pb", &luaopen_pb);
#endif
  open("bit", &luaopen_bit);
  open("cjson", &luaopen_cjson);
  open("cjson.safe", &luaopen_cjson_safe);
  lua_settop(L, top);
}

void State::start() {
  // Has to run first: the value types looked up below are globals expected from this script.
  doFile(kBaseScriptName);
  lua_State* L = m_L;
  for (int k = 0; k < 6; ++k) {
    lua_getglobal(L, kValueTypeNames[k]);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      throw ScriptError(detail::formatMessage(msg::kBaseScript, std::string(kBaseScriptName).c_str(),
                                              (std::string("no value type ") + kValueTypeNames[k]).c_str()),
                        "");
    }
    // A repeated start() frees the earlier reference instead of leaking it.
    if (m_registry->valueTypes[k] != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, m_registry->valueTypes[k]);
    m_registry->valueTypes[k] = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  m_started = true;
}

void State::doFile(std::string_view name) {
  lua_State* L = m_L;
  const int top = lua_gettop(L);
  if (!loadScript(*this, L, name, kDoFile)) {
    // On failure loadScript leaves the message on top. It is copied before the stack is cut, as
    // Lua may then collect the string; the traceback is empty because the script never ran.
    ScriptError e(lua_tostring(L, -1), "");
    lua_settop(L, top);
    throw e;
  }
  detail::protectedCall(*this, L, 0, 0);
  lua_settop(L, top);
}

void State::require(std::string_view name) {
  lua_State* L = m_L;
  const int top = lua_gettop(L);
  lua_getglobal(L, "require");
  lua_pushlstring(L, name.data(), name.size());
  detail::protectedCall(*this, L, 1, 0);
  lua_settop(L, top);
}

std::vector<Value> State::doString(std::string_view code, std::string_view chunkName) {
  lua_State* L = m_L;
  const int top = lua_gettop(L);
  // A string_view need not end in a zero byte, but the chunk name has to.
  std::string cname(chunkName);
  if (luaL_loadbuffer(L, code.data(), code.size(), cname.c_str())) {
    ScriptError e(lua_tostring(L, -1), "");
    lua_settop(L, top);
    throw e;
  }
  detail::protectedCall(*this, L, 0, LUA_MULTRET);
  std::vector<Value> out;
  // protectedCall has removed its handler, so the results begin right above the old top; none
  // returned means an empty vector.
  for (int i = top + 1; i <= lua_gettop(L); ++i) out.push_back(toValue(L, i));
  lua_settop(L, top);
  return out;
}

namespace {
// Pushes the value at a dotted path from the globals (nil when a part is missing or not indexable).
void pushPath(lua_State* L, std::string_view path) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (start <= path.size()) {
    size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) dot = path.size();
    // Tested before each step, so for "A.B.C" with A.B missing the nil is replaced by a nil and
    // the walk ends. One value is left on the stack on either way out.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return;
    }
    lua_pushlstring(L, path.data() + start, dot - start);
    // Honours __index, which can run script code and raise; that is why valueAtPath calls this
    // under protection.
    lua_gettable(L, -2);
    lua_remove(L, -2);
    start = dot + 1;
  }
}
}  // namespace

std::optional<LuaRef> State::valueAtPath(std::string_view path, int luaType, const char* missingMessage) {
  lua_State* L = m_L;
  lua_pushcfunction(L, [](lua_State* L) {
    pushPath(L, std::string_view(lua_tostring(L, 1)));
    return 1;
  });
  lua_pushlstring(L, path.data(), path.size());
  detail::protectedCall(*this, L, 1, 1);
  // The type must match exactly, so a table with __call is rejected by callFunction although
  // call() accepts one by reference.
  if (lua_type(L, -1) != luaType) {
    lua_pop(L, 1);
    Log::error(detail::formatMessage(missingMessage, std::string(path).c_str()));
    return std::nullopt;
  }
  LuaRef ref(*this, L, -1);
  lua_pop(L, 1);
  return ref;
}

std::optional<LuaRef> State::getTable(std::string_view path) {
  return valueAtPath(path, LUA_TTABLE, msg::kMissingTable);
}

std::optional<std::vector<Value>> State::callFunction(std::string_view path, const std::vector<Value>& args) {
  std::optional<LuaRef> fn = valueAtPath(path, LUA_TFUNCTION, msg::kMissingFunction);
  // No value means the function is missing; a function that returns nothing gives an empty vector
  // instead.
  if (!fn) return std::nullopt;
  return call(*fn, args);
}

std::vector<Value> State::call(const LuaRef& fn, const std::vector<Value>& args) {
  lua_State* L = m_L;
  const int top = lua_gettop(L);
  // Restores the stack on every exit, including a ScriptError from the call or an exception while
  // arguments or results are converted.
  struct Restore {
    lua_State* L;
    int top;
    ~Restore() { lua_settop(L, top); }
  } restore{L, top};
  // An empty reference pushes nil, so calling it ends in an ordinary ScriptError.
  fn.push(L);
  for (auto& a : args) pushValue(L, a);
  detail::protectedCall(*this, L, int(args.size()), LUA_MULTRET);
  std::vector<Value> out;
  for (int i = top + 1; i <= lua_gettop(L); ++i) out.push_back(toValue(L, i));
  return out;
}

void State::collectGarbage() {
  lua_gc(m_L, LUA_GCCOLLECT, 0);
}

void State::pushValue(lua_State* L, const Value& v) {
  // The case numbers are the positions of the alternatives in Value; reordering the variant means
  // renumbering them.
  switch (v.index()) {
    case 0:
      return lua_pushnil(L);
    case 1:
      return lua_pushboolean(L, std::get<bool>(v));
    case 2:
      return lua_pushnumber(L, std::get<double>(v));
    case 3: {
      auto& s = std::get<std::string>(v);
      return lua_pushlstring(L, s.data(), s.size());
    }
    case 4:
      return m_registry->pushObject(L, std::get<Object*>(v));
    default:
      return std::get<LuaRef>(v).push(L);
  }
}

Value State::toValue(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return {};
    case LUA_TBOOLEAN:
      return bool(lua_toboolean(L, idx));
    case LUA_TNUMBER:
      return double(lua_tonumber(L, idx));
    case LUA_TSTRING: {
      size_t n = 0;
      const char* p = lua_tolstring(L, idx, &n);
      return std::string(p, n);
    }
    case LUA_TUSERDATA:
      // A handle whose engine object is gone reads as an empty Value. Handles of other classes
      // fall through and stay Lua references.
      if (auto* h = detail::toHandle(L, idx); h && h->cls->engineType)
        return h->life->object ? Value(h->life->object) : Value();
      [[fallthrough]];
    default:
      return LuaRef(*this, L, idx);
  }
}

namespace detail {

// The runtime's own message for a failed allocation.
constexpr std::string_view kOutOfMemory = "not enough memory";

void setStackFloorOfThisThread() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &low, &size) == 0 && low && size;
  pthread_attr_destroy(&attr);
  if (!known) return;
  // A quarter of the stack, at most 1 MiB: room for the deepest host call between two checks (a prefab
  // instantiated, its scripts compiled) and for the error to unwind, also with sanitizers' larger frames.
  const size_t reserve = std::min<size_t>(size / 4, size_t(1) << 20);
  // The stack grows down from high addresses, so the floor lies reserve bytes above its lowest
  // one. An 8 MiB stack keeps 1 MiB in reserve, a 512 KiB stack 128 KiB. If the bounds can't be
  // read, the floors keep their previous values.
  t_stackFloor = static_cast<const char*>(low) + reserve;
  t_entryFloor = t_stackFloor;
}

void enterGuarded(lua_State* L) {
  // Checked before settleMemory, which needs stack of its own; lua_error does not return.
  if (static_cast<const char*>(__builtin_frame_address(0)) < t_stackFloor) {
    pushStackOverflow(L, 1);
    lua_error(L);
  }
  State::from(L).settleMemory();
}

// Leaves one string, the script position at level followed by the text, and returns -1, the kind
// of negative count that logError turns into lua_error.
int pushStackOverflow(lua_State* L, int level) {
  luaL_where(L, level);
  lua_pushstring(L, msg::kStackOverflow);
  lua_concat(L, 2);
  return -1;
}

// Expects the error value on top of L and leaves it there for the caller to drop. A non-string
// error such as error({}) reads "(error object is a table value)".
ScriptError takeError(State& state, lua_State* L) {
  std::string message;
  switch (lua_type(L, -1)) {
    case LUA_TSTRING:
    case LUA_TNUMBER: {
      size_t n = 0;
      const char* p = lua_tolstring(L, -1, &n);
      message.assign(p, n);
      break;
    }
    default:
      message = formatMessage("(error object is a %s value)", luaTypeName(L, -1));
  }
  std::string traceback;
  const int slot = state.registry().lastTraceback;
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot);
  if (lua_type(L, -1) == LUA_TSTRING) traceback = lua_tostring(L, -1);
  lua_pop(L, 1);
  // Emptied so that an error for which the handler did not run, such as running out of memory,
  // doesn't show an older traceback. False rather than nil keeps the slot occupied, so luaL_ref
  // can't hand it out again.
  lua_pushboolean(L, 0);
  lua_rawseti(L, LUA_REGISTRYINDEX, slot);
  // The runtime collects nothing when an allocation fails; once the failed call has unwound, its garbage
  // can go, so what runs next (the script's own recovery, say) has the room it left.
  if (message == kOutOfMemory) lua_gc(L, LUA_GCCOLLECT, 0);
  return ScriptError(std::move(message), std::move(traceback));
}

// handlerIdx must be an absolute index. On success the handler stays in place for the caller; on
// failure the stack is cut from the handler upwards, after takeError has read the error value.
void protectedCallAt(State& state, lua_State* L, int handlerIdx, int nargs, int nresults) {
  if (lua_pcall(L, nargs, nresults, handlerIdx) == 0) [[likely]]
    return;
  ScriptError e = takeError(state, L);
  lua_settop(L, handlerIdx - 1);
  throw e;
}

void protectedCall(State& state, lua_State* L, int nargs, int nresults) {
  // With x, f, a, b on the stack and nargs 2, this is 4 - 2 = 2. The handler goes in at 2 and f
  // moves to 3, where the results then start; removing the handler shifts them down to 2, f's old
  // place.
  const int fnIdx = lua_gettop(L) - nargs;
  pushRef(L, state.registry().traceback);
  lua_insert(L, fnIdx);
  protectedCallAt(state, L, fnIdx, nargs, nresults);
  lua_remove(L, fnIdx);
}

}  // namespace detail
}  // namespace korva::binding
