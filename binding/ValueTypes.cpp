// Vector2/3/4, Color, Quaternion and Rect at the boundary: Lua tables with the base script's
// metatables, read and written by field name; nothing is allocated on the C++ side.
#include "binding/Class.h"

namespace korva::binding {

namespace detail {

bool numberField(lua_State* L, int idx, const char* name, float& out) {
  if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
  lua_pushstring(L, name);
  lua_rawget(L, idx);
  bool ok = lua_type(L, -1) == LUA_TNUMBER;
  if (ok) out = float(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return ok;
}

void pushValueType(State& s, lua_State* L, Registry::ValueType type) {
  int ref = s.registry().valueTypes[type];
  if (ref == LUA_NOREF) return;
  pushRef(L, ref);
  lua_setmetatable(L, -2);
}

namespace {

// Reads `count` fields of the table at idx; the first `need` must be present.
bool readFields(lua_State* L, int idx, const char* const* names, int count, int need, float* v) {
  if (lua_type(L, idx) != LUA_TTABLE) return false;
  for (int k = 0; k < count; ++k)
    if (!numberField(L, idx, names[k], v[k]) && k < need) return false;
  return true;
}

void pushFields(State& s, lua_State* L, Registry::ValueType type, const char* const* names, int count,
                const float* v) {
  lua_createtable(L, 0, count);
  for (int k = 0; k < count; ++k) {
    lua_pushnumber(L, v[k]);
    lua_setfield(L, -2, names[k]);
  }
  pushValueType(s, L, type);
}

constexpr const char* kXYZW[] = {"x", "y", "z", "w"};
constexpr const char* kRGBA[] = {"r", "g", "b", "a"};
constexpr const char* kRect[] = {"x", "y", "width", "height"};

}  // namespace
}  // namespace detail

using detail::Registry;

int Stack<Vector2>::match(lua_State* L, int i) {
  float v[2];
  return detail::readFields(L, i, detail::kXYZW, 2, 2, v) ? 2 : 0;
}
Vector2 Stack<Vector2>::get(State&, lua_State* L, int i) {
  float v[2] = {0, 0};
  detail::readFields(L, i, detail::kXYZW, 2, 2, v);
  return {v[0], v[1]};
}
void Stack<Vector2>::push(State& s, lua_State* L, const Vector2& t) {
  float v[] = {t.x, t.y};
  detail::pushFields(s, L, Registry::kVector2, detail::kXYZW, 2, v);
}

// A Vector3 parameter also takes a Vector2 (z = 0).
int Stack<Vector3>::match(lua_State* L, int i) {
  float v[3];
  return detail::readFields(L, i, detail::kXYZW, 3, 2, v) ? 2 : 0;
}
Vector3 Stack<Vector3>::get(State&, lua_State* L, int i) {
  float v[3] = {0, 0, 0};
  detail::readFields(L, i, detail::kXYZW, 3, 2, v);
  return {v[0], v[1], v[2]};
}
void Stack<Vector3>::push(State& s, lua_State* L, const Vector3& t) {
  float v[] = {t.x, t.y, t.z};
  detail::pushFields(s, L, Registry::kVector3, detail::kXYZW, 3, v);
}

int Stack<Vector4>::match(lua_State* L, int i) {
  float v[4];
  return detail::readFields(L, i, detail::kXYZW, 4, 2, v) ? 2 : 0;
}
Vector4 Stack<Vector4>::get(State&, lua_State* L, int i) {
  float v[4] = {0, 0, 0, 0};
  detail::readFields(L, i, detail::kXYZW, 4, 2, v);
  return {v[0], v[1], v[2], v[3]};
}
void Stack<Vector4>::push(State& s, lua_State* L, const Vector4& t) {
  float v[] = {t.x, t.y, t.z, t.w};
  detail::pushFields(s, L, Registry::kVector4, detail::kXYZW, 4, v);
}

// Alpha defaults to 1.
int Stack<Color>::match(lua_State* L, int i) {
  float v[4];
  return detail::readFields(L, i, detail::kRGBA, 4, 3, v) ? 2 : 0;
}
Color Stack<Color>::get(State&, lua_State* L, int i) {
  float v[4] = {0, 0, 0, 1};
  detail::readFields(L, i, detail::kRGBA, 4, 3, v);
  return {v[0], v[1], v[2], v[3]};
}
void Stack<Color>::push(State& s, lua_State* L, const Color& t) {
  float v[] = {t.r, t.g, t.b, t.a};
  detail::pushFields(s, L, Registry::kColor, detail::kRGBA, 4, v);
}

int Stack<Quaternion>::match(lua_State* L, int i) {
  float v[4];
  return detail::readFields(L, i, detail::kXYZW, 4, 4, v) ? 2 : 0;
}
Quaternion Stack<Quaternion>::get(State&, lua_State* L, int i) {
  float v[4] = {0, 0, 0, 1};
  detail::readFields(L, i, detail::kXYZW, 4, 4, v);
  return {v[0], v[1], v[2], v[3]};
}
void Stack<Quaternion>::push(State& s, lua_State* L, const Quaternion& t) {
  float v[] = {t.x, t.y, t.z, t.w};
  detail::pushFields(s, L, Registry::kQuaternion, detail::kXYZW, 4, v);
}

int Stack<Rect>::match(lua_State* L, int i) {
  float v[4];
  return detail::readFields(L, i, detail::kRect, 4, 4, v) ? 2 : 0;
}
Rect Stack<Rect>::get(State&, lua_State* L, int i) {
  float v[4] = {0, 0, 0, 0};
  detail::readFields(L, i, detail::kRect, 4, 4, v);
  return {v[0], v[1], v[2], v[3]};
}
void Stack<Rect>::push(State& s, lua_State* L, const Rect& t) {
  float v[] = {t.x, t.y, t.width, t.height};
  detail::pushFields(s, L, Registry::kRect, detail::kRect, 4, v);
}

}  // namespace korva::binding
