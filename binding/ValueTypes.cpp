// Vector2/3/4, Color, Quaternion and Rect at the boundary: Lua tables with the base script's
// metatables, read and written by field name; nothing is allocated on the C++ side. The field names are
// interned once per state (Registry::fieldKeys), and a conversion reads each field once.
#include "binding/Class.h"

namespace korva::binding {

namespace detail {

// Converts small numeric value types between C++ floats and Lua tables. Reading runs from match or
// get through tryGet to readFields, which fills a local float array that becomes the result only
// when enough fields were numbers. Writing runs from push to pushFields, which builds a new table
// and attaches the metatable referenced in the state's registry; while no metatable is registered
// for the type, the table stays plain but has the same fields.
bool numberField(lua_State* L, int idx, const char* name, float& out) {
  // A relative index would shift once the key is pushed: with three values on the stack, -1
  // becomes 3 + -1 + 1 = 3 and keeps naming the same table. Pseudo-indices such as
  // LUA_REGISTRYINDEX do not move and are left alone.
  if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
  lua_pushstring(L, name);
  lua_rawget(L, idx);
  bool ok = lua_type(L, -1) == LUA_TNUMBER;
  if (ok) out = float(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return ok;
}

// Expects the table on top of the stack and leaves it there, with or without a metatable.
void pushValueType(State& s, lua_State* L, Registry::ValueType type) {
  int ref = s.registry().valueTypes[type];
  if (ref == LUA_NOREF) return;
  pushRef(L, ref);
  lua_setmetatable(L, -2);
}

namespace {

using K = Registry::FieldKey;
// The order must match the float arrays, so v[2] is z; a shorter type uses just the leading
// entries.
constexpr K kXYZW[] = {Registry::kX, Registry::kY, Registry::kZ, Registry::kW};
constexpr K kRGBA[] = {Registry::kR, Registry::kG, Registry::kB, Registry::kA};
constexpr K kRect[] = {Registry::kX, Registry::kY, Registry::kWidth, Registry::kHeight};

// Reads `count` number fields of the table at idx into v; the first `need` must be present (the rest
// keep the values v holds).
bool readFields(lua_State* L, int idx, const K* keys, int count, int need, float* v) {
  if (lua_type(L, idx) != LUA_TTABLE) return false;
  if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
  const int* refs = stateOf(L).registry().fieldKeys;
  for (int k = 0; k < count; ++k) {
    // The raw lookup replaces the key with the field's value and ignores metatables, so a missing
    // field reads as nil and not as something inherited.
    lua_rawgeti(L, LUA_REGISTRYINDEX, refs[keys[k]]);
    lua_rawget(L, idx);
    if (lua_type(L, -1) == LUA_TNUMBER) [[likely]] {
      v[k] = float(lua_tonumber(L, -1));
    } else if (k < need) {
      // Popping here keeps the stack level on failure too. A field past the first `need` that is
      // not a number, such as z = "a", is treated as absent instead.
      lua_pop(L, 1);
      return false;
    }
    lua_pop(L, 1);
  }
  return true;
}

void pushFields(State& s, lua_State* L, Registry::ValueType type, const K* keys, int count, const float* v) {
  Registry& r = s.registry();
  lua_createtable(L, 0, count);
  for (int k = 0; k < count; ++k) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, r.fieldKeys[keys[k]]);
    lua_pushnumber(L, v[k]);
    // The key and value sit above the table, which puts it at -3; the call pops both.
    lua_rawset(L, -3);
  }
  if (r.valueTypes[type] == LUA_NOREF) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, r.valueTypes[type]);
  lua_setmetatable(L, -2);
}

}  // namespace
}  // namespace detail

using detail::Registry;

// Each type: tryGet reads and converts in one pass; match and get are built on it.
#define KORVA_VALUE_TYPE_CONVERSIONS(Type)                                 \
  int Stack<Type>::match(lua_State* L, int i) {                            \
    Type t;                                                                \
    return tryGet(L, i, t) ? 2 : 0;                                        \
  }                                                                        \
  Type Stack<Type>::get(State&, lua_State* L, int i) {                     \
    Type t;                                                                \
    tryGet(L, i, t);                                                       \
    return t;                                                              \
  }
// get ignores tryGet's result: a value that does not convert leaves t as it was declared, so
// callers that must tell the difference use match or tryGet.
KORVA_VALUE_TYPE_CONVERSIONS(Vector2)
KORVA_VALUE_TYPE_CONVERSIONS(Vector3)
KORVA_VALUE_TYPE_CONVERSIONS(Vector4)
KORVA_VALUE_TYPE_CONVERSIONS(Color)
KORVA_VALUE_TYPE_CONVERSIONS(Quaternion)
KORVA_VALUE_TYPE_CONVERSIONS(Rect)
#undef KORVA_VALUE_TYPE_CONVERSIONS

bool Stack<Vector2>::tryGet(lua_State* L, int i, Vector2& out) {
  float v[2] = {0, 0};
  if (!detail::readFields(L, i, detail::kXYZW, 2, 2, v)) return false;
  out = {v[0], v[1]};
  return true;
}
void Stack<Vector2>::push(State& s, lua_State* L, const Vector2& t) {
  float v[] = {t.x, t.y};
  detail::pushFields(s, L, Registry::kVector2, detail::kXYZW, 2, v);
}

// A Vector3 parameter also takes a Vector2 (z = 0).
bool Stack<Vector3>::tryGet(lua_State* L, int i, Vector3& out) {
  float v[3] = {0, 0, 0};
  if (!detail::readFields(L, i, detail::kXYZW, 3, 2, v)) return false;
  out = {v[0], v[1], v[2]};
  return true;
}
void Stack<Vector3>::push(State& s, lua_State* L, const Vector3& t) {
  float v[] = {t.x, t.y, t.z};
  detail::pushFields(s, L, Registry::kVector3, detail::kXYZW, 3, v);
}

// x and y are enough, so Vector2 and Vector3 tables are accepted too: {x=1, y=2} gives (1, 2, 0,
// 0).
bool Stack<Vector4>::tryGet(lua_State* L, int i, Vector4& out) {
  float v[4] = {0, 0, 0, 0};
  if (!detail::readFields(L, i, detail::kXYZW, 4, 2, v)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}
void Stack<Vector4>::push(State& s, lua_State* L, const Vector4& t) {
  float v[] = {t.x, t.y, t.z, t.w};
  detail::pushFields(s, L, Registry::kVector4, detail::kXYZW, 4, v);
}

// Alpha defaults to 1.
bool Stack<Color>::tryGet(lua_State* L, int i, Color& out) {
  float v[4] = {0, 0, 0, 1};
  if (!detail::readFields(L, i, detail::kRGBA, 4, 3, v)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}
void Stack<Color>::push(State& s, lua_State* L, const Color& t) {
  float v[] = {t.r, t.g, t.b, t.a};
  detail::pushFields(s, L, Registry::kColor, detail::kRGBA, 4, v);
}

// All four fields must be numbers, so a Vector3 table is refused. A Vector4 table passes, since
// field names are checked and metatables are not.
bool Stack<Quaternion>::tryGet(lua_State* L, int i, Quaternion& out) {
  float v[4] = {0, 0, 0, 1};
  if (!detail::readFields(L, i, detail::kXYZW, 4, 4, v)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}
void Stack<Quaternion>::push(State& s, lua_State* L, const Quaternion& t) {
  float v[] = {t.x, t.y, t.z, t.w};
  detail::pushFields(s, L, Registry::kQuaternion, detail::kXYZW, 4, v);
}

// A Vector4 table is refused here because it lacks width and height.
bool Stack<Rect>::tryGet(lua_State* L, int i, Rect& out) {
  float v[4] = {0, 0, 0, 0};
  if (!detail::readFields(L, i, detail::kRect, 4, 4, v)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}
void Stack<Rect>::push(State& s, lua_State* L, const Rect& t) {
  float v[] = {t.x, t.y, t.width, t.height};
  detail::pushFields(s, L, Registry::kRect, detail::kRect, 4, v);
}

}  // namespace korva::binding
