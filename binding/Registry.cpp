// Class, enumeration and function records of a state, and the userdata handles of host objects.
#include <cstdarg>
#include <new>

#include "binding/Class.h"
#include "engine/core/Component.h"
#include "engine/core/TextMatch.h"

namespace korva::binding::detail {

// On by default in debug builds and off under NDEBUG; setStackChecks changes it for the whole
// process, not for one state.
bool g_stackChecks =
#ifdef NDEBUG
    false;
#else
    true;
#endif

namespace {

void defaultStackHandler(const char* function, int expected, int actual) {
  std::fprintf(stderr, msg::kStackUnbalanced, function, expected, actual);
  std::fputc('\n', stderr);
  std::abort();
}
StackCheckHandler g_stackHandler = &defaultStackHandler;

// Builds the __index / __newindex closures of handles and class tables. Written in Lua so the JIT can
// follow a method lookup (one table read) without leaving compiled code.
constexpr const char* kFactories = R"lua(
local READONLY, NOMEMBER, suggest = ...
local error, format, tostring, rawset, type = error, string.format, tostring, rawset, type
local function members(cname, members)
  local function index(self, k)
    local m = members[k]
    if type(m) == "table" then local v = m[1](self) return v end
    return m
  end
  local function newindex(self, k, v)
    local m = members[k]
    if type(m) == "table" then
      local s = m[2]
      if s ~= nil then s(self, v) return end
      error(format(READONLY, tostring(k), cname, tostring(k)), 2)
    end
    error(format(NOMEMBER, tostring(k), cname) .. suggest(members, k), 2)
  end
  return index, newindex
end
local function statics(cname, statics, members, base)
  local function index(t, k)
    local p = statics[k]
    if p ~= nil then local v = p[1]() return v end
    local m = members[k]
    if m ~= nil and type(m) ~= "table" then return m end
    if base ~= nil then return base[k] end
    return nil
  end
  local function newindex(t, k, v)
    local p = statics[k]
    if p ~= nil then
      local s = p[2]
      if s ~= nil then s(v) return end
      error(format(READONLY, tostring(k), cname, tostring(k)), 2)
    end
    rawset(t, k, v)
  end
  return index, newindex
end
local function list(index, newindex, get, set, len)
  local function inext(u, i)
    i = i + 1
    if i <= len(u) then return i, get(u, i) end
  end
  local function lindex(self, k)
    if type(k) == "number" then local v = get(self, k) return v end
    local v = index(self, k)
    return v
  end
  local function lnewindex(self, k, v)
    if type(k) == "number" then set(self, k, v) return end
    newindex(self, k, v)
  end
  return lindex, lnewindex, function(u) return inext, u, 0 end
end
return members, statics, list
)lua";

// Runs when Lua collects a handle. The Handle was built by placement new inside the userdata, so
// Lua frees the memory but the destructor has to be called by hand, or the shared pointers life
// and keep would not be released.
int handleGc(lua_State* L) {
  Handle* h = toHandle(L, 1);
  if (!h) return 0;
  // Comes before the destructor, as the deletion still reads cls and ptr.
  if (h->owned && h->cls->deleteOwned) h->cls->deleteOwned(h->ptr);
  h->~Handle();
  return 0;
}

// Compares the objects and not the userdata, so two handles made separately for one object are
// equal. An operand that is no handle gives false.
int handleEq(lua_State* L) {
  Handle* a = toHandle(L, 1);
  Handle* b = toHandle(L, 2);
  lua_pushboolean(L, a && b && a->ptr == b->ptr);
  return 1;
}

// Covers a missing argument, nil, a null light userdata, and a handle that has outlived its
// object. A handle without a life record does not count as null, and neither do false and 0.
bool isNullValue(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return true;
    case LUA_TLIGHTUSERDATA:
      return lua_touserdata(L, idx) == nullptr;  // cjson.null
    case LUA_TUSERDATA: {
      Handle* h = toHandle(L, idx);
      return h && h->life && !h->life->object;
    }
    default:
      return false;
  }
}

// " (did you mean fontSize?)" for a property of the members table (or the tables it chains to) close to
// the key that was assigned, else "". Only runs on the way to an error.
int memberSuggestion(lua_State* L) {
  // Called as suggest(members, key) by the Lua closures. Each round offers the names of one table
  // and then replaces it on the stack with its metatable's __index, so the walk goes from the
  // class to its bases. The limit of 64 rounds ends a chain that loops.
  ClosestMatch closest(lua_isstring(L, 2) ? lua_tostring(L, 2) : "");
  lua_pushvalue(L, 1);
  for (int depth = 0; lua_istable(L, -1) && depth < 64; ++depth) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // Property records are tables and methods are functions, so only properties are offered. The
      // key's type is tested first because lua_tostring would turn a number key into a string in
      // place and confuse lua_next.
      if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) closest.offer(lua_tostring(L, -2));
      lua_pop(L, 1);
    }
    if (!lua_getmetatable(L, -1)) break;
    lua_getfield(L, -1, "__index");
    lua_remove(L, -2);
    lua_remove(L, -2);
  }
  if (closest.match().empty())
    lua_pushliteral(L, "");
  else
    lua_pushfstring(L, " (did you mean %s?)", closest.match().c_str());
  return 1;
}

// The destroyed case comes first, since later branches read the name through life->object. A live
// component on "Door" with the class Hinge prints "Door (Hinge)"; an object from outside the
// engine prints its class and address.
int handleToString(lua_State* L) {
  Handle* h = toHandle(L, 1);
  if (!h) return 0;
  if (h->life && !h->life->object)
    lua_pushliteral(L, "null");
  else if (auto* component = dynamic_cast<const Component*>(h->life ? h->life->object : nullptr))
    lua_pushfstring(L, "%s (%s)", component->name().c_str(), h->cls->name.c_str());  // its object's name
  else if (h->cls->engineType)
    lua_pushfstring(L, "%s (%s)", h->life->object->name().c_str(), h->cls->name.c_str());
  else
    lua_pushfstring(L, "%s: %p", h->cls->name.c_str(), h->ptr);
  return 1;
}

// Serves as the global IsNull(x) and as the method x:IsNull(), because the value is argument 1
// either way.
int isNull(lua_State* L) {
  lua_pushboolean(L, isNullValue(L, 1));
  return 1;
}

int enumToInt(lua_State* L) {
  EnumValue* e = toEnum(L, 1);
  if (!e) return luaL_argerror(L, 1, "enumeration value expected");
  lua_pushnumber(L, lua_Number(e->value));
  return 1;
}

// ToInt gives a function, so scripts write e:ToInt(), while value and name are read directly.
// Other keys return no result, which Lua reads as nil.
int enumIndex(lua_State* L) {
  EnumValue* e = toEnum(L, 1);
  const char* k = lua_tostring(L, 2);
  if (!e || !k) return 0;
  if (!std::strcmp(k, "ToInt")) {
    lua_pushcfunction(L, &enumToInt);
  } else if (!std::strcmp(k, "value")) {
    lua_pushnumber(L, lua_Number(e->value));
  } else if (!std::strcmp(k, "name")) {
    // A value without a name reads as an empty string here, while enumToString prints "?" for it.
    const std::string* n = e->info->nameOf(e->value);
    lua_pushstring(L, n ? n->c_str() : "");
  } else {
    return 0;
  }
  return 1;
}

int enumToString(lua_State* L) {
  EnumValue* e = toEnum(L, 1);
  const std::string* n = e ? e->info->nameOf(e->value) : nullptr;
  lua_pushstring(L, n ? n->c_str() : "?");
  return 1;
}

// Both the enumeration and the number have to agree, so equal numbers from two enumerations
// differ.
int enumEq(lua_State* L) {
  EnumValue* a = toEnum(L, 1);
  EnumValue* b = toEnum(L, 2);
  lua_pushboolean(L, a && b && a->info == b->info && a->value == b->value);
  return 1;
}

// Pushes a new table whose metatable has __index = the value of ref (chaining lookups to it).
void newChainedTable(lua_State* L, int chainRef) {
  // Nothing is copied, so members added to the base table later are found too. With LUA_NOREF the
  // table gets no metatable and ends the chain.
  lua_newtable(L);
  if (chainRef == LUA_NOREF) return;
  lua_createtable(L, 0, 1);
  pushRef(L, chainRef);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
}

// Pushes the table at a dotted path of globals, creating plain tables for missing parts.
void pushPathTable(lua_State* L, std::string_view path) {
  // Stops before the last part, which the caller stores itself: "A.B.C" leaves the table A.B on
  // the stack, and a plain "C" leaves the globals table.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (start < path.size()) {
    size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) break;
    std::string part(path.substr(start, dot - start));
    lua_pushlstring(L, part.data(), part.size());
    // Raw access keeps a class table on the path from running its __index closure, which could
    // answer with a static property or a field of a base class.
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    start = dot + 1;
  }
}

// When nested names were registered first ("A.B" before "A"), a plain table already stands at the
// name: move its fields into the class table that replaces it.
void adoptNamespace(lua_State* L, int parent, std::string_view name, int table) {
  // Both indices have to be absolute, as values are pushed while they are in use. A metatable is
  // what tells a class table from a plain one made by pushPathTable.
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, parent);
  if (lua_istable(L, -1) && lua_getmetatable(L, -1)) {
    lua_pop(L, 1);  // a class table: leave it alone
  } else if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // Doubles the key below the value: lua_rawset consumes one key with the value, and lua_next
      // needs the other to go on.
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, table);
    }
  }
  lua_pop(L, 1);
}

std::string_view lastPart(std::string_view path) {
  size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

// What a raw lua_CFunction registered through the registry runs as.
struct RawFunction final : FunctionEntry {
  lua_CFunction fn = nullptr;
  // Accepts any arguments at the lowest score, so in an overload set a candidate with fitting
  // parameters wins over a raw function.
  int match(lua_State*) const override { return 1; }
  std::string signature(lua_State*) const override { return {}; }
  std::string mismatch(lua_State*) const override { return {}; }
  int invoke(lua_State* L) override { return fn(L); }
  static int enter(lua_State* L) { return static_cast<RawFunction*>(entryOf(L))->fn(L); }
};

// The global converter of a callback kind: `Kind(fn [, self])` makes a handle of the kind's class.
struct KindConverter final : FunctionEntry {
  const ClassInfo* cls = nullptr;
  PushKindHandle push = nullptr;
  // Compares the type itself, so an object that is merely callable through __call does not pass
  // for a function.
  static int isFunction(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TFUNCTION ? 2 : 0; }
  static int anyValue(lua_State*, int) { return 2; }
  static std::string functionName(lua_State*) { return "function"; }
  static std::string valueName(lua_State*) { return "value"; }
  static constexpr ParamSpec kParams[2] = {{&isFunction, &functionName, false, true},
                                           {&anyValue, &valueName, true, false}};
  KindConverter() {
    params = kParams;
    paramCount = 2;
    minArgs = 1;
    maxArgs = 2;
  }
  int invoke(lua_State* L) override {
    // Index 0 tells push that no self was given; an explicit nil as the second argument still
    // passes index 2.
    push(*state, L, *cls, 1, lua_gettop(L) >= 2 ? 2 : 0);
    return 1;
  }
  static int enter(lua_State* L) {
    auto* e = static_cast<KindConverter*>(entryOf(L));
    return lua_type(L, 1) == LUA_TFUNCTION ? e->invoke(L) : -2;
  }
};

// A value of an enumeration on its way to a script (IntToEnum checks it exists).
struct EnumPush {
  const EnumInfo* info;
  // Kept as a double so that a fraction from the script survives until Stack<EnumPush> can refuse
  // it.
  double value;
};

}  // namespace

// Formats a second time only for long text. vsnprintf returns the length without the terminator,
// so 511 still fits the buffer and 512 takes the second path; a negative result, meaning a
// formatting error, gives an empty string.
std::string formatMessage(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < int(sizeof buf)) return std::string(buf, n < 0 ? 0 : n);
  std::string out(n, '\0');
  // The first vsnprintf used up the va_list, so it has to be started again.
  va_start(ap, fmt);
  std::vsnprintf(out.data(), n + 1, fmt, ap);
  va_end(ap);
  return out;
}

const char* luaTypeName(lua_State* L, int idx) {
  return lua_typename(L, lua_type(L, idx));
}

DestroyedError::DestroyedError(std::string_view type)
    : text(formatMessage(msg::kDestroyed, std::string(type).c_str())) {}

// Only leaves the message on the stack and returns -1; raising it is up to the caller. level picks
// the call whose file and line luaL_where puts in front.
int pushInvalidArguments(lua_State* L, const char* name, int level) {
  luaL_where(L, level);
  lua_pushfstring(L, msg::kInvalidArguments, name);
  lua_concat(L, 2);
  return -1;
}

// Gives the name scripts know a type by, or fallback for an unregistered type, so that building an
// error text does not itself throw.
std::string registeredNameOf(lua_State* L, const void* key, bool isEnum, const char* fallback) {
  Registry& r = stateOf(L).registry();
  if (isEnum) {
    if (EnumInfo* e = r.findEnum(key)) return e->name;
  } else if (ClassInfo* c = r.findClass(key)) {
    return c->name;
  }
  return fallback;
}

// Goes from the most telling answer to the plainest. A class table gets words of its own, because
// passing the class where an object belongs would otherwise read as just "table".
std::string givenTypeName(lua_State* L, int idx) {
  if (Handle* h = toHandle(L, idx)) return h->cls ? h->cls->name : "object";
  if (EnumValue* e = toEnum(L, idx)) return e->info ? e->info->name : "enumeration";
  if (const ClassInfo* c = classOfTable(L, idx)) return "the class table " + c->name;
  return luaTypeName(L, idx);
}

// True when the arguments of a method call that does not fit would fit with an object in front of them:
// `rt.SetParent(parent, false)` passed the parent where the object belongs. The first argument, a handle,
// stands in for the object.
bool fitsWithObjectInFront(lua_State* L, const FunctionEntry& entry) {
  // Only for a call written with '.': `rt:SetParent(false)` has the same arguments.
  lua_Debug ar;
  // Level 0 is the bound function itself, and Lua's name information tells how it was called:
  // "field" for a dot, "method" for a colon. Without that information the answer is false.
  if (lua_gettop(L) < 1 || !lua_getstack(L, 0, &ar) || !lua_getinfo(L, "n", &ar) || !ar.namewhat ||
      std::strcmp(ar.namewhat, "field") != 0)
    return false;
  // Turns (parent, false) into (parent, parent, false) for one trial match, then removes the copy
  // so that later messages count the real arguments.
  lua_pushvalue(L, 1);
  lua_insert(L, 1);
  bool fits = entry.match(L) > 0;
  lua_remove(L, 1);
  return fits;
}

int pushInvalidArguments(lua_State* L, const FunctionEntry& entry) {
  std::string detail;
  // Checked before the parameters, since without the object the arguments sit one place too low
  // and a complaint about them would mislead.
  if (entry.isMethod() && (!toHandle(L, 1) || fitsWithObjectInFront(L, entry))) {
    // obj.Method(x) passes x where the object belongs.
    detail = "the object is missing: call the method with ':' (obj:" + std::string(lastPart(entry.name)) +
             "(...)), not '.'";
  } else {
    detail = entry.mismatch(L);
    // The mismatch text of a set only tells how many arguments came, so the forms it accepts are
    // added.
    if (auto* set = dynamic_cast<const OverloadSet*>(&entry)) {
      std::string forms;
      for (const FunctionEntry* c : set->candidates) forms += (forms.empty() ? "" : ", ") + c->signature(L);
      detail += (detail.empty() ? "" : "; ") + std::string("expected one of ") + forms;
    }
  }
  // Pushed only now, because mismatch counts the values on the stack and would take the message
  // for one more argument.
  pushInvalidArguments(L, entry.name.c_str(), entry.whereLevel);
  if (!detail.empty()) {
    lua_pushfstring(L, " (%s)", detail.c_str());
    lua_concat(L, 2);
  }
  return -1;
}

namespace {
// How well the argument at i + 1 fits parameter i of `count` (0: not at all).
int matchParam(lua_State* L, const ParamSpec& p, int i, int count, int defaults, int top) {
  // The last `defaults` parameters are defaulted: with count 3 and defaults 1, only i = 2 is. For
  // those a nil counts as left out and scores 2. For the others a nil goes to the type's own
  // match, unless notNil rules it out first.
  const int idx = i + 1;
  const bool defaulted = i >= count - defaults;
  if (idx > top || (defaulted && lua_isnil(L, idx))) return defaulted || p.optional ? 2 : 0;
  if (p.notNil && lua_isnil(L, idx)) return 0;
  return p.match(L, idx);
}
}  // namespace

// The total starts at 1 so that a function without parameters can still fit; two parameters
// scoring 2 each give 5, and a single misfit makes the result 0. With strictCount, surplus
// arguments are refused unless they are nil.
int matchParams(lua_State* L, const ParamSpec* params, int count, int defaults, bool strictCount) {
  const int top = lua_gettop(L);
  if (strictCount)
    for (int i = count + 1; i <= top; ++i)
      if (!lua_isnil(L, i)) return 0;
  int total = 1;
  for (int i = 0; i < count; ++i) {
    const int m = matchParam(L, params[i], i, count, defaults, top);
    if (!m) return 0;
    total += m;
  }
  return total;
}

int FunctionEntry::match(lua_State* L) const {
  return matchParams(L, params, paramCount, defaultCount, true);
}

// Leaves out the object of a method and marks defaulted parameters, as in "(number, string?)".
std::string FunctionEntry::signature(lua_State* L) const {
  std::string out = "(";
  for (int i = method ? 1 : 0; i < paramCount; ++i)
    out += std::string(i == int(method) ? "" : ", ") + params[i].name(L) +
           (i >= paramCount - defaultCount ? "?" : "");
  return out + ")";
}

// Repeats the scoring of match and describes the first parameter that scores 0. Numbers leave the
// object out, so the value in stack slot 2 of a method call is "argument 1". The text is empty
// when no fault is found.
std::string FunctionEntry::mismatch(lua_State* L) const {
  const int top = lua_gettop(L);
  const int self = method ? 1 : 0;
  for (int i = 0; i < paramCount; ++i) {
    if (matchParam(L, params[i], i, paramCount, defaultCount, top)) continue;
    return (self && i == 0 ? std::string("the object") : "argument " + std::to_string(self ? i : i + 1)) +
           ": " + params[i].name(L) + " expected, got " +
           (i + 1 > top ? std::string("nothing") : givenTypeName(L, i + 1));
  }
  // A method with paramCount 3 and five values on the stack reports "4 arguments given, at most 2
  // taken".
  if (top > paramCount)
    return std::to_string(top - self) + " arguments given, at most " + std::to_string(paramCount - self) +
           " taken";
  return {};
}

std::string OverloadSet::mismatch(lua_State* L) const {
  int n = lua_gettop(L) - (isMethod() ? 1 : 0);
  return std::to_string(n) + (n == 1 ? " argument given" : " arguments given");
}

// A ScriptError keeps its message as it stands, while other exceptions get the script position in
// front. The message is left on the stack for the caller to raise.
int pushException(lua_State* L, const std::exception& e, int level) {
  if (auto* se = dynamic_cast<const ScriptError*>(&e)) {
    lua_pushlstring(L, se->message().data(), se->message().size());
  } else {
    luaL_where(L, level);
    lua_pushstring(L, e.what());
    lua_concat(L, 2);
  }
  return -1;
}

void stackUnbalanced(const char* function, int expected, int actual) {
  g_stackHandler(function, expected, actual);
}

// With top 2 and n 1 the stack has to hold exactly 3 values; too many is reported just like too
// few.
void checkStack(lua_State* L, int top, int n) {
  if (lua_gettop(L) != top + n) stackUnbalanced(entryOf(L)->name.c_str(), top + n, lua_gettop(L));
}

// Only a greater score replaces the best one, so a tie goes to the candidate registered first. The
// winner stays in chosen for invoke, and chosen is null when nothing fits.
int OverloadSet::match(lua_State* L) const {
  int best = 0;
  chosen = nullptr;
  for (FunctionEntry* c : candidates) {
    int m = c->match(L);
    if (m > best) {
      best = m;
      chosen = c;
    }
  }
  return best;
}

// Needs a match above 0 on the same arguments just before, as chosen is used without a test. A
// nested call through this set may change chosen, but by then it has been read here.
int OverloadSet::invoke(lua_State* L) {
  return chosen->invoke(L);
}

// A holder may outlive its state, so the slot is given back only while link still names one. The
// negative refs LUA_NOREF and LUA_REFNIL own no slot.
RefHolder::~RefHolder() {
  if (link && link->state && ref >= 0) luaL_unref(link->state->L(), LUA_REGISTRYINDEX, ref);
}

// For callers that cannot go on without the record: throws with the C++ name where findClass would
// return null.
ClassInfo& requireClass(State& s, const void* key, const char* cppName) {
  ClassInfo* c = s.registry().findClass(key);
  if (!c) throw std::runtime_error(formatMessage(msg::kNotRegistered, cppName));
  return *c;
}

EnumInfo& requireEnum(State& s, const void* key, const char* cppName) {
  EnumInfo* e = s.registry().findEnum(key);
  if (!e) throw std::runtime_error(formatMessage(msg::kNotRegistered, cppName));
  return *e;
}

Registry::Registry(State& st) : state(st) {
  lua_State* L = st.L();
  // Engine objects by instance id, weak so the cache never keeps a handle alive.
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  objectCache = popRef(L);

  lua_pushboolean(L, 0);
  lastTraceback = popRef(L);

  // Classes without a base chain their methods to this table, which gives IsNull to the classes
  // derived from them as well.
  lua_newtable(L);
  lua_pushcfunction(L, &isNull);
  lua_setfield(L, -2, "IsNull");
  commonMethods = popRef(L);

  lua_pushcfunction(L, &isNull);
  lua_setglobal(L, "IsNull");

  // Compiles the Lua source once per state; the "=" makes error positions show "korva.members" as
  // it stands.
  if (luaL_loadbuffer(L, kFactories, std::strlen(kFactories), "=korva.members"))
    throw std::runtime_error(lua_tostring(L, -1));
  // These three become READONLY, NOMEMBER and suggest in the chunk, in this order.
  lua_pushstring(L, msg::kReadOnly);
  lua_pushstring(L, msg::kNoMember);
  lua_pushcfunction(L, &memberSuggestion);
  lua_call(L, 3, 3);
  // The chunk returns members, statics and list, so list is on top and the refs are taken in
  // reverse.
  listFactory = popRef(L);
  staticFactory = popRef(L);
  memberFactory = popRef(L);

  // A name's place here is its index in fieldKeys, so reordering changes which key an index gives.
  // A list shorter than kFieldKeys would leave null pointers at the end.
  const char* keys[kFieldKeys] = {"x", "y", "z", "w", "r", "g", "b", "a", "width", "height"};
  for (int k = 0; k < kFieldKeys; ++k) {
    lua_pushstring(L, keys[k]);
    fieldKeys[k] = popRef(L);
  }
}

// Changes the metatable so that number keys go to Get and Set, while other keys still reach the
// closures made by addClass. Get, Set and __len have to be registered before this runs, because
// the new closures capture the functions found now.
void makeListMetatable(State& s, ClassInfo& info) {
  lua_State* L = s.L();
  Registry& r = s.registry();
  pushRef(L, info.metatable);
  const int mt = lua_gettop(L);
  pushRef(L, info.methods);
  const int methods = lua_gettop(L);
  pushRef(L, r.listFactory);
  lua_getfield(L, mt, "__index");
  lua_getfield(L, mt, "__newindex");
  lua_getfield(L, methods, "Get");
  lua_getfield(L, methods, "Set");
  lua_getfield(L, mt, "__len");
  lua_call(L, 5, 3);
  // One function serves both __pairs and __ipairs, hence the copy. Its iterator asks for the
  // length at each step, so a list that shrinks during a loop ends early.
  lua_pushvalue(L, -1);
  lua_setfield(L, mt, "__pairs");
  lua_setfield(L, mt, "__ipairs");
  lua_setfield(L, mt, "__newindex");
  lua_setfield(L, mt, "__index");
  lua_pop(L, 2);
}

ClassInfo* Registry::findClass(const void* key) const {
  auto it = m_byKey.find(key);
  return it == m_byKey.end() ? nullptr : it->second;
}

void Registry::indexEngineType(ClassInfo& info) {
  m_byEngineType[info.engineType] = &info;
  // A type may be remembered with a base's class, or with none, from before this class was known.
  m_engineMemo.clear();
}

// Finds the closest registered class, so a type without one of its own appears to scripts as its
// nearest registered base. The answer is remembered even when it is null, which saves walking up
// the bases again.
ClassInfo* Registry::classOfEngineType(const TypeInfo* type) {
  auto memo = m_engineMemo.find(type);
  if (memo != m_engineMemo.end()) return memo->second;
  ClassInfo* found = nullptr;
  for (const TypeInfo* t = type; t && !found; t = t->base) {
    auto it = m_byEngineType.find(t);
    if (it != m_byEngineType.end()) found = it->second;
  }
  m_engineMemo[type] = found;
  return found;
}

// Builds the Lua side of a class: method and static tables that chain to the base, the metatable
// its handles share, and the class table scripts name. Members can be added afterwards, since the
// closures hold those tables and not copies. The base has to be registered first, or this throws
// before anything is stored.
ClassInfo& Registry::addClass(std::string_view name, const void* key, const void* baseKey) {
  lua_State* L = state.L();
  ClassInfo* base = baseKey ? findClass(baseKey) : nullptr;
  if (baseKey && !base)
    throw std::runtime_error(formatMessage("Failed to register class '%s': its base class is not registered",
                                           std::string(name).c_str()));
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo& info = *owned;
  info.name = std::string(name);
  info.key = key;
  info.base = base;
  // The record lives on the heap and keeps its address as more are added; handles, maps and the
  // class table hold bare pointers to it.
  m_classes.push_back(std::move(owned));
  m_byKey.emplace(key, &info);  // callback kinds share a key per signature; the first one stays

  const int top = lua_gettop(L);
  newChainedTable(L, base ? base->methods : commonMethods);
  info.methods = popRef(L);
  newChainedTable(L, base ? base->statics : LUA_NOREF);
  info.statics = popRef(L);

  // Metatable of handles.
  lua_newtable(L);
  const int mt = lua_gettop(L);
  pushRef(L, memberFactory);
  lua_pushstring(L, info.name.c_str());
  pushRef(L, info.methods);
  // Returns index and newindex, so newindex is on top and is stored first.
  lua_call(L, 2, 2);
  lua_setfield(L, mt, "__newindex");
  lua_setfield(L, mt, "__index");
  lua_pushcfunction(L, &handleGc);
  lua_setfield(L, mt, "__gc");
  lua_pushcfunction(L, &handleEq);
  lua_setfield(L, mt, "__eq");
  lua_pushcfunction(L, &handleToString);
  lua_setfield(L, mt, "__tostring");
  lua_pushstring(L, info.name.c_str());
  lua_setfield(L, mt, "__name");
  info.metatable = popRef(L);

  // The class table scripts see.
  lua_newtable(L);
  const int table = lua_gettop(L);
  lua_newtable(L);
  const int tableMt = lua_gettop(L);
  // The base's class table goes in as the last argument: a static not found in this class is
  // looked up there, and nil ends the search.
  pushRef(L, staticFactory);
  lua_pushstring(L, info.name.c_str());
  pushRef(L, info.statics);
  pushRef(L, info.methods);
  if (base)
    pushRef(L, base->table);
  else
    lua_pushnil(L);
  lua_call(L, 4, 2);
  lua_setfield(L, tableMt, "__newindex");
  lua_setfield(L, tableMt, "__index");
  lua_setmetatable(L, table);
  // Ties the class table to its record, under an address as key so that it cannot clash with a
  // member name. The raw write avoids the __newindex closure that is already in place.
  lua_pushlightuserdata(L, const_cast<char*>(&kClassInfoKey));
  lua_pushlightuserdata(L, &info);
  lua_rawset(L, table);
  lua_pushvalue(L, table);
  info.table = popRef(L);
  pushPathTable(L, name);
  lua_insert(L, -2);
  // Has to come before the store below, which drops the plain table: with "A.B" registered ahead
  // of "A", B is carried over into the new table A.
  adoptNamespace(L, lua_gettop(L) - 1, lastPart(name), lua_gettop(L));
  rawSetField(L, -2, lastPart(name));
  lua_pop(L, 1);

  // Handles by object address, with weak values so that the cache does not keep them alive.
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  info.cache = popRef(L);
  lua_settop(L, top);
  return info;
}

// Lua passes the handle first to __call, just as a ':' call does. The closure is copied as it is
// now, so the overloads of name have to be added first: the second one replaces the closure in
// methods but not here.
void Registry::setCallFromMethod(ClassInfo& info, const char* name) {
  lua_State* L = state.L();
  pushRef(L, info.metatable);
  pushRef(L, info.methods);
  lua_getfield(L, -1, name);
  lua_setfield(L, -3, "__call");
  lua_pop(L, 2);
}

// Stores the value on top of the stack and pops it. A relative tableIdx counts with that value in
// place and is made absolute before the pushes shift it: with 5 values, -2 becomes 4.
// Pseudo-indices such as LUA_GLOBALSINDEX pass unchanged.
void Registry::rawSetField(lua_State* L, int tableIdx, std::string_view name) {
  if (tableIdx < 0 && tableIdx > LUA_REGISTRYINDEX) tableIdx = lua_gettop(L) + tableIdx + 1;
  lua_pushlstring(L, name.data(), name.size());
  lua_insert(L, -2);
  lua_rawset(L, tableIdx);
}

}  // namespace korva::binding::detail

namespace korva::binding {
template <>
struct Stack<detail::EnumPush> {
  // This specialisation has to stand ahead of addEnum, whose IntToEnum function returns an
  // EnumPush.
  static void push(State& s, lua_State* L, const detail::EnumPush& e) {
    auto v = static_cast<int64_t>(e.value);
    // 1.5 is cut to 1, which no longer equals the input, so it is refused just like a number
    // without a name.
    if (double(v) != e.value || !e.info->nameOf(v))
      throw std::runtime_error(detail::formatMessage(
          msg::kBadEnumValue, detail::formatMessage("%.14g", e.value).c_str(), e.info->name.c_str()));
    s.registry().pushEnum(L, *e.info, v);
  }
};

}  // namespace korva::binding

namespace korva::binding::detail {

EnumInfo& Registry::addEnum(std::string_view name, const void* key) {
  lua_State* L = state.L();
  auto owned = std::make_unique<EnumInfo>();
  EnumInfo& info = *owned;
  info.name = std::string(name);
  info.key = key;
  m_enums.push_back(std::move(owned));
  // Here the last registration of a key wins, while addClass keeps the first.
  m_enumsByKey[key] = &info;

  lua_newtable(L);
  lua_pushcfunction(L, &enumIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &enumToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushcfunction(L, &enumEq);
  lua_setfield(L, -2, "__eq");
  info.metatable = popRef(L);
  lua_newtable(L);
  // Filled by addEnumValue with a userdata per number, which pushEnum hands out again instead of
  // making new ones.
  info.values = popRef(L);

  lua_newtable(L);
  const int table = lua_gettop(L);
  // The function outlives this call, so it captures a pointer to the record, whose address stays
  // fixed on the heap.
  const EnumInfo* ip = &info;
  auto toEnum = [ip](double v) { return EnumPush{ip, v}; };
  using ToEnum = Function<decltype(toEnum), std::tuple<>, false>;
  auto entry = std::make_unique<ToEnum>(toEnum, std::tuple<>{});
  entry->name = info.name + ".IntToEnum";
  entry->state = &state;
  addFunction(L, table, "IntToEnum", std::move(entry), &glue<ToEnum>);
  pushPathTable(L, name);
  lua_pushvalue(L, table);
  rawSetField(L, -2, lastPart(name));
  lua_pop(L, 2);
  // Remember the enum table so values can be added to it.
  return info;
}

// Puts one userdata in two places: under its number for pushEnum and under its name for scripts. A
// second name for the same number takes over the slot in values, yet both userdata compare equal
// through enumEq.
void Registry::addEnumValue(EnumInfo& info, std::string_view name, int64_t value) {
  lua_State* L = state.L();
  info.names.emplace_back(value, std::string(name));
  void* mem = lua_newuserdata(L, sizeof(EnumValue));
  new (mem) EnumValue{kEnumMagic, &info, value};
  pushRef(L, info.metatable);
  lua_setmetatable(L, -2);
  pushRef(L, info.values);
  lua_pushvalue(L, -2);
  lua_rawseti(L, -2, int(value));
  lua_pop(L, 1);
  // Also under its name in the enumeration table.
  pushPathTable(L, info.name);
  lua_pushstring(L, std::string(lastPart(info.name)).c_str());
  lua_rawget(L, -2);
  lua_pushvalue(L, -3);
  rawSetField(L, -2, name);
  lua_pop(L, 3);
}

EnumInfo* Registry::findEnum(const void* key) const {
  auto it = m_enumsByKey.find(key);
  return it == m_enumsByKey.end() ? nullptr : it->second;
}

void Registry::pushEnum(lua_State* L, const EnumInfo& info, int64_t value) {
  pushRef(L, info.values);
  lua_rawgeti(L, -1, int(value));
  lua_remove(L, -2);
  // The lookup narrows the value to int and could hit another entry: with a 32-bit int, 4294967297
  // becomes 1. Comparing the value after the round trip catches that.
  if (lua_isnil(L, -1) || int64_t(int(value)) != value) {
    lua_pop(L, 1);
    throw std::runtime_error(
        formatMessage(msg::kBadEnumValue, std::to_string(value).c_str(), info.name.c_str()));
  }
}

const FunctionEntry* Registry::entryOfFunction(lua_State* L, int idx) const {
  if (!lua_iscfunction(L, idx) || !lua_getupvalue(L, idx, 1)) return nullptr;
  // The first upvalue of a foreign C function can be any pointer, so it is only compared with the
  // known entries and not followed.
  const void* p = lua_touserdata(L, -1);
  lua_pop(L, 1);
  if (!p) return nullptr;
  for (const auto& f : m_functions)
    if (f.get() == p) return f.get();
  for (const auto& [key, set] : m_overloads)
    if (set == p) return set;
  return nullptr;
}

// A record holds the getter at 1 and the setter at 2, where the Lua closures read them. The raw
// lookup ignores inherited records, so a derived class that redefines a property gets its own and
// the base's stays as it was.
void Registry::pushPropertyRecord(lua_State* L, int tableIdx, std::string_view name) {
  if (tableIdx < 0 && tableIdx > LUA_REGISTRYINDEX) tableIdx = lua_gettop(L) + tableIdx + 1;
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, tableIdx);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_createtable(L, 2, 0);
  lua_pushvalue(L, -1);
  rawSetField(L, tableIdx, name);
}

void Registry::addFunction(lua_State* L, int tableIdx, std::string_view name,
                           std::unique_ptr<FunctionEntry> entry, lua_CFunction fn, int slot) {
  if (tableIdx < 0 && tableIdx > LUA_REGISTRYINDEX) tableIdx = lua_gettop(L) + tableIdx + 1;
  // Names one place by table address, slot and name. A getter and a setter differ by slot, and the
  // same name in another class differs by table, so they are not taken for overloads of each
  // other.
  std::string key = formatMessage("%p/%d/", lua_topointer(L, tableIdx), slot) + std::string(name);
  auto set = [&](lua_CFunction f, FunctionEntry* e) {
    lua_pushlightuserdata(L, e);
    lua_pushcclosure(L, f, 1);
    if (slot > 0)
      lua_rawseti(L, tableIdx, slot);
    else
      rawSetField(L, tableIdx, name);
  };
  FunctionEntry* e = entry.get();
  m_functions.push_back(std::move(entry));
  auto first = m_firstEntry.find(key);
  // The first function of a name is stored directly, the second turns the place into an
  // OverloadSet of both, and later ones only join that set. Candidates of a set run through
  // invoke, so their own fn is not used. m_functions owns entries and sets, and the closures hold
  // bare pointers to them.
  if (first == m_firstEntry.end()) {
    m_firstEntry.emplace(key, e);
    set(fn, e);
    return;
  }
  auto ov = m_overloads.find(key);
  if (ov != m_overloads.end()) {
    ov->second->candidates.push_back(e);
    return;
  }
  auto overloads = std::make_unique<OverloadSet>();
  overloads->name = first->second->name;
  overloads->state = &state;
  overloads->whereLevel = first->second->whereLevel;
  overloads->candidates = {first->second, e};
  OverloadSet* sp = overloads.get();
  m_functions.push_back(std::move(overloads));
  m_overloads.emplace(key, sp);
  set(&glue<OverloadSet>, sp);
}

void addKindConverter(State& s, std::string_view name, const ClassInfo& cls, PushKindHandle push) {
  auto e = std::make_unique<KindConverter>();
  e->cls = &cls;
  e->push = push;
  // LUA_NOREF and the empty owner make it a global under its bare name.
  s.registry().addEntry(LUA_NOREF, 0, {}, name, std::move(e), &glue<KindConverter>);
}

void Registry::addEntry(int tableRef, int slot, std::string_view owner, std::string_view name,
                        std::unique_ptr<FunctionEntry> entry, lua_CFunction fn) {
  lua_State* L = state.L();
  entry->name = owner.empty() ? std::string(name) : std::string(owner) + "." + std::string(name);
  entry->state = &state;
  // Accessors are called from the Lua index and newindex closures, so the script's line is one
  // level further up than for a function the script calls itself.
  entry->whereLevel = slot > 0 ? 2 : 1;
  if (tableRef == LUA_NOREF)
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  else
    pushRef(L, tableRef);
  int pushed = 1;
  // For an accessor the target is the property record and not the table it sits in, which leaves a
  // second value to pop.
  if (slot > 0) {
    pushPropertyRecord(L, -1, name);
    ++pushed;
  }
  addFunction(L, lua_gettop(L), name, std::move(entry), fn, slot);
  lua_pop(L, pushed);
}

void Registry::addRawFunction(lua_State* L, int tableIdx, std::string_view name, std::string fullName,
                              lua_CFunction fn) {
  auto e = std::make_unique<RawFunction>();
  e->fn = fn;
  e->name = std::move(fullName);
  e->state = &state;
  addFunction(L, tableIdx, name, std::move(e), &glue<RawFunction>);
}

namespace {
void newHandle(lua_State* L, const ClassInfo& cls, void* ptr, std::shared_ptr<ObjectLife> life,
               std::shared_ptr<void> keep, bool owned) {
  void* mem = lua_newuserdata(L, sizeof(Handle));
  auto* h = new (mem) Handle;
  h->cls = &cls;
  h->ptr = ptr;
  h->life = std::move(life);
  h->keep = std::move(keep);
  h->owned = owned;
  // The metatable goes on last: its __gc runs the Handle destructor, so the object has to be built
  // by then.
  pushRef(L, cls.metatable);
  lua_setmetatable(L, -2);
}
}  // namespace

// Gives scripts the same userdata for an engine object while Lua keeps it, so it also works as a
// table key. A destroyed object can still return the handle already cached, but a new one is not
// made for it and nil is pushed.
void Registry::pushObject(lua_State* L, Object* obj) {
  if (!obj) return lua_pushnil(L);
  pushRef(L, objectCache);
  lua_rawgeti(L, -1, obj->GetInstanceID());
  // The id alone is not enough: sharing the life record proves that the cached handle stands for
  // this very object.
  if (Handle* h = toHandle(L, -1); h && h->life == obj->life()) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  if (obj->isDestroyed()) {
    lua_pop(L, 1);
    return lua_pushnil(L);
  }
  ClassInfo* cls = classOfEngineType(obj->type());
  if (!cls) {
    lua_pop(L, 1);
    throw std::runtime_error(formatMessage(msg::kNotRegistered, std::string(obj->type()->name).c_str()));
  }
  newHandle(L, *cls, cls->fromObject(obj), obj->life(), {}, false);
  lua_pushvalue(L, -1);
  lua_rawseti(L, -3, obj->GetInstanceID());
  lua_remove(L, -2);
}

// Does for objects known by address what pushObject does by id. The cache belongs to the class, so
// an address seen as two classes, such as a struct and its first member, gets two handles.
void Registry::pushHandle(lua_State* L, const ClassInfo& cls, void* ptr, std::shared_ptr<ObjectLife> life,
                          std::shared_ptr<void> keep, bool owned) {
  pushRef(L, cls.cache);
  lua_pushlightuserdata(L, ptr);
  lua_rawget(L, -2);
  // An address can be used again by a new object, so the life record has to match and its object
  // still be there; otherwise a new handle takes over the slot.
  if (Handle* h = toHandle(L, -1); h && h->cls == &cls && h->life == life && (!life || life->object)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  newHandle(L, cls, ptr, std::move(life), std::move(keep), owned);
  lua_pushlightuserdata(L, ptr);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

}  // namespace korva::binding::detail

namespace korva::binding {

void setStackChecks(bool on) {
  detail::g_stackChecks = on;
}
bool stackChecksEnabled() {
  return detail::g_stackChecks;
}
// The handler is shared by the states of the process, and null brings back the default, which
// aborts.
void setStackCheckHandler(StackCheckHandler handler) {
  detail::g_stackHandler = handler ? handler : &detail::defaultStackHandler;
}

}  // namespace korva::binding
