// Value types across the boundary against hand-written Lua C API code, in the same run: a Vector3,
// Color and Quaternion property get (a new base-script table) and set (fields read from one), and the
// lookups scripts call every frame. Script-side loops of kCalls calls per iteration; times are per call.
//
// The baselines are what a careful hand-written binding does: one __index / __newindex C function that
// dispatches by name and reads (lua_getfield) or writes (lua_setfield) the fields of a table with the
// base script's metatable; the lookups do the same engine lookup and push the engine's handle.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/binding/LuaLoop.h"
#include "binding/Class.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Transform.h"
#include "engine/frame/Player.h"
#include "host/boot/LuaBinder.h"

namespace {

using namespace korva;
namespace kb = korva::binding;

// The fixture also hands this number to Lua as the global N, so the length of the script loops and
// the count used for per-call figures come from one constant.
constexpr int kCalls = 1000;

// One struct serves both sides: the fixture's own instance is lent to the binding, and a second
// one lives inside the raw userdata. Both start from these defaults.
struct Values {
  Vector3 position{1, 2, 3};
  Color color{0.5f, 0.25f, 1, 1};
  Quaternion rotation{0, 0, 0, 1};
};

// Registry references to the Vector3, Color and Quaternion tables, filled in by the Fixture
// constructor. rawIndex passes them to pushTable, so they must be set before a script reads a
// property of rawValues.
int g_vector3Meta = LUA_NOREF, g_colorMeta = LUA_NOREF, g_quaternionMeta = LUA_NOREF;

// Reads one numeric field and leaves the stack as it found it. A missing or non-numeric field
// raises a Lua error from luaL_checknumber, so the pop and the return are then skipped.
float fieldOf(lua_State* L, int idx, const char* k) {
  lua_getfield(L, idx, k);
  float v = float(luaL_checknumber(L, -1));
  lua_pop(L, 1);
  return v;
}

// Leaves exactly one new table on the stack. The hash part is sized up front from the field count
// (3 for a Vector3, 4 for a Color), so adding the fields does not make the table grow.
void pushTable(lua_State* L, int meta, std::initializer_list<std::pair<const char*, float>> fields) {
  lua_createtable(L, 0, int(fields.size()));
  for (auto& [k, v] : fields) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, k);
  }
  // The metatable goes on after the fields: lua_setfield honours __newindex, so attaching it
  // earlier could route the writes above through a metamethod.
  lua_rawgeti(L, LUA_REGISTRYINDEX, meta);
  lua_setmetatable(L, -2);
}

// Names are compared in sequence, so "position" costs one strcmp and "rotation" three. An unknown
// name reads as nil, whereas rawNewIndex raises an error for one.
int rawIndex(lua_State* L) {
  auto* v = static_cast<Values*>(luaL_checkudata(L, 1, "RawValues"));
  const char* k = luaL_checkstring(L, 2);
  if (!std::strcmp(k, "position")) {
    pushTable(L, g_vector3Meta, {{"x", v->position.x}, {"y", v->position.y}, {"z", v->position.z}});
  } else if (!std::strcmp(k, "color")) {
    pushTable(L, g_colorMeta, {{"r", v->color.r}, {"g", v->color.g}, {"b", v->color.b}, {"a", v->color.a}});
  } else if (!std::strcmp(k, "rotation")) {
    pushTable(L, g_quaternionMeta,
              {{"x", v->rotation.x}, {"y", v->rotation.y}, {"z", v->rotation.z}, {"w", v->rotation.w}});
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// Lua calls this with the userdata at 1, the key at 2 and the new value at 3. All fields are read
// before the assignment happens, so an error on "z" leaves the old position whole. The value needs
// only to be a table with the right numeric fields; its metatable is not checked.
int rawNewIndex(lua_State* L) {
  auto* v = static_cast<Values*>(luaL_checkudata(L, 1, "RawValues"));
  const char* k = luaL_checkstring(L, 2);
  luaL_checktype(L, 3, LUA_TTABLE);
  if (!std::strcmp(k, "position")) {
    v->position = {fieldOf(L, 3, "x"), fieldOf(L, 3, "y"), fieldOf(L, 3, "z")};
  } else if (!std::strcmp(k, "color")) {
    v->color = {fieldOf(L, 3, "r"), fieldOf(L, 3, "g"), fieldOf(L, 3, "b"), fieldOf(L, 3, "a")};
  } else if (!std::strcmp(k, "rotation")) {
    v->rotation = {fieldOf(L, 3, "x"), fieldOf(L, 3, "y"), fieldOf(L, 3, "z"), fieldOf(L, 3, "w")};
  } else {
    return luaL_error(L, "no field %s", k);
  }
  return 0;
}

// The lookups, hand-written: the game object behind a userdata, the same engine call, the same handle.
GameObject* rawObject(lua_State* L) {
  // The userdata holds just a pointer to the game object, hence the second dereference; it does
  // not own the object.
  return *static_cast<GameObject**>(luaL_checkudata(L, 1, "RawGameObject"));
}
void pushHandle(lua_State* L, Object* o) {
  kb::State::from(L).registry().pushObject(L, o);
}
int rawGetComponentByName(lua_State* L) {
  GameObject* go = rawObject(L);
  const char* name = luaL_checkstring(L, 2);
  const TypeInfo* type = ComponentRegistry::find(name);
  // An unregistered type name gives a null type, and GetComponent is then skipped and a null
  // object goes to pushHandle.
  pushHandle(L, type ? go->GetComponent(type) : nullptr);
  return 1;
}
// Properties by name, methods from the metatable's method table (upvalue 1).
int rawGameObjectIndex(lua_State* L) {
  GameObject* go = rawObject(L);
  const char* k = luaL_checkstring(L, 2);
  if (!std::strcmp(k, "transform")) {
    pushHandle(L, go->transform());
  } else if (!std::strcmp(k, "name")) {
    const std::string& n = go->name();
    lua_pushlstring(L, n.data(), n.size());
  } else {
    // lua_rawget replaces the key on top of the stack with the value found, so a copy of the key
    // is pushed first. An absent method comes out as nil.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
  }
  return 1;
}
int rawSetActive(lua_State* L) {
  rawObject(L)->SetActive(lua_toboolean(L, 2));
  return 0;
}
int rawFind(lua_State* L) {
  pushHandle(L, GameObject::Find(luaL_checkstring(L, 1)));
  return 1;
}

struct Fixture {
  std::unique_ptr<kb::State> state;
  Values bound;

  Fixture() {
    resetEngine();
    Log::setEcho(false);
    state = std::make_unique<kb::State>([](std::string_view name) -> std::optional<std::string> {
      if (name == kb::kBaseScriptName) return std::string(kb::embeddedBaseScript());
      return std::nullopt;
    });
    state->openNativeModules();
    host::registerHostClasses(*state);
    state->start();
    kb::setStackChecks(false);
    kb::beginClass<Values>(*state, "Values")
        .field("position", &Values::position)
        .field("color", &Values::color)
        .field("rotation", &Values::rotation);
    lua_State* L = state->L();
    // Lua receives the address of the fixture's member, not a copy, so bound must stay in place
    // for as long as scripts use the global. The class has to be registered before this push.
    kb::Stack<kb::Borrowed<Values>>::push(*state, L, kb::Borrowed<Values>{&bound, nullptr});
    lua_setglobal(L, "values");

    for (auto [global, ref] : {std::pair{"Vector3", &g_vector3Meta}, std::pair{"Color", &g_colorMeta},
                               std::pair{"Quaternion", &g_quaternionMeta}}) {
      // luaL_ref pops the table and returns an integer key for it, which keeps the table reachable
      // and lets pushTable fetch it without a lookup by name.
      lua_getglobal(L, global);
      *ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    auto* rawValues = static_cast<Values*>(lua_newuserdata(L, sizeof(Values)));
    // lua_newuserdata returns uninitialised memory, so the struct is constructed in place to get
    // its default values.
    new (rawValues) Values;
    luaL_newmetatable(L, "RawValues");
    lua_pushcfunction(L, &rawIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &rawNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawValues");

    // 200 objects, the looked-up one last, as a scene of a game screen.
    for (int i = 0; i < 199; ++i) GameObject::Create("filler" + std::to_string(i));
    GameObject* hero = GameObject::Create("Hero");
    state->pushValue(L, kb::Value(static_cast<Object*>(hero)));
    // hero and rawHero refer to the same game object, so both sides of a pair act on identical
    // engine state.
    lua_setglobal(L, "hero");
    *static_cast<GameObject**>(lua_newuserdata(L, sizeof(GameObject*))) = hero;
    luaL_newmetatable(L, "RawGameObject");
    lua_newtable(L);
    for (auto [name, fn] : {std::pair{"GetComponent", &rawGetComponentByName}, std::pair{"SetActive", &rawSetActive}}) {
      lua_pushcfunction(L, fn);
      lua_setfield(L, -2, name);
    }
    // The closure takes the method table off the stack as its upvalue 1, which leaves the
    // metatable on top to receive __index.
    lua_pushcclosure(L, &rawGameObjectIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawHero");
    lua_pushcfunction(L, &rawFind);
    lua_setglobal(L, "rawFind");

    lua_pushnumber(L, kCalls);
    lua_setglobal(L, "N");
    // The globals are copied into locals so that the loops reach them as upvalues instead of
    // looking them up on every pass. v3, c and q are built once, which keeps construction out of
    // the set loops. The functions themselves stay global because runLuaLoop finds them by name.
    state->doString(R"lua(
      local N, values, rawValues, Vector3, Color, Quaternion = N, values, rawValues, Vector3, Color, Quaternion
      local hero, rawHero, GameObject, rawFind = hero, rawHero, GameObject, rawFind
      local v3, c, q = Vector3.New(1, 2, 3), Color.New(1, 0.5, 0.25, 1), Quaternion.New(0, 0, 0, 1)
      function vector3GetRaw() local p for i = 1, N do p = rawValues.position end return p end
      function vector3Get() local p for i = 1, N do p = values.position end return p end
      function vector3SetRaw() for i = 1, N do rawValues.position = v3 end end
      function vector3Set() for i = 1, N do values.position = v3 end end
      function colorGetRaw() local p for i = 1, N do p = rawValues.color end return p end
      function colorGet() local p for i = 1, N do p = values.color end return p end
      function colorSetRaw() for i = 1, N do rawValues.color = c end end
      function colorSet() for i = 1, N do values.color = c end end
      function quaternionGetRaw() local p for i = 1, N do p = rawValues.rotation end return p end
      function quaternionGet() local p for i = 1, N do p = values.rotation end return p end
      function quaternionSetRaw() for i = 1, N do rawValues.rotation = q end end
      function quaternionSet() for i = 1, N do values.rotation = q end end

      function getComponentByNameRaw() local t for i = 1, N do t = rawHero:GetComponent("Transform") end return t end
      function getComponentByName() local t for i = 1, N do t = hero:GetComponent("Transform") end return t end
      function getComponentByClass() local t for i = 1, N do t = hero:GetComponent(Transform) end return t end
      function transformRaw() local t for i = 1, N do t = rawHero.transform end return t end
      function transform() local t for i = 1, N do t = hero.transform end return t end
      function nameRaw() local t for i = 1, N do t = rawHero.name end return t end
      function name() local t for i = 1, N do t = hero.name end return t end
      function setActiveRaw() for i = 1, N do rawHero:SetActive(true) end end
      function setActive() for i = 1, N do hero:SetActive(true) end end
      function findRaw() local t for i = 1, N do t = rawFind("Hero") end return t end
      function find() local t for i = 1, N do t = GameObject.Find("Hero") end return t end
    )lua");
  }

  void runLoop(benchmark::State& bs, const char* fn) { bench::runLuaLoop(bs, *state, fn, kCalls); }

};

// Built on the first call and shared by all the benchmarks here. The call is evaluated before the
// timed loop starts, so the set-up is not counted.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// fn must be a string literal, since "Raw" is joined to it at compile time: KORVA_PAIR(Find,
// "find") defines BM_Find_Baseline, which runs findRaw, and BM_Find, which runs find.
#define KORVA_PAIR(Name, fn)                                                           \
  void BM_##Name##_Baseline(benchmark::State& s) { fixture().runLoop(s, fn "Raw"); } \
  void BM_##Name(benchmark::State& s) { fixture().runLoop(s, fn); }                  \
  BENCHMARK(BM_##Name##_Baseline);                                                   \
  BENCHMARK(BM_##Name);

KORVA_PAIR(Vector3Get, "vector3Get")
KORVA_PAIR(Vector3Set, "vector3Set")
KORVA_PAIR(ColorGet, "colorGet")
KORVA_PAIR(ColorSet, "colorSet")
KORVA_PAIR(QuaternionGet, "quaternionGet")
KORVA_PAIR(QuaternionSet, "quaternionSet")
KORVA_PAIR(GetComponentByName, "getComponentByName")
KORVA_PAIR(Transform, "transform")
KORVA_PAIR(Name, "name")
KORVA_PAIR(SetActive, "setActive")
KORVA_PAIR(Find, "find")

void BM_GetComponentByClass_Baseline(benchmark::State& s) {
  // Written out by hand because the macro would look for getComponentByClassRaw, which the script
  // does not define; the lookup by name serves as the baseline instead.
  fixture().runLoop(s, "getComponentByNameRaw");
}
void BM_GetComponentByClass(benchmark::State& s) {
  fixture().runLoop(s, "getComponentByClass");
}
BENCHMARK(BM_GetComponentByClass_Baseline);
BENCHMARK(BM_GetComponentByClass);

}  // namespace
