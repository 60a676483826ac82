/*
 * Carries out table operations for host code by calling small Lua functions. The kHelpers chunk
 * returns seven functions, which helpers() compiles and caches for one state at a time. The C++
 * functions below pack their arguments into binding values, call the matching helper through the
 * state and unpack its result. Arguments are matched by position alone, so the C++ and Lua sides
 * must change together.
 */
#include "host/boot/ScriptTable.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace korva::host::scripttable {

namespace {

// Each helper takes few arguments, so a call never needs more stack than a C function is promised.
constexpr std::string_view kHelpers = R"(
local type, error, select, format = type, error, select, string.format
local H = {}
function H.call(t, name, strict, label, ...)
  local f = t[name]
  if type(f) == "function" then return f(t, ...) end
  if f == nil or not strict then return end
  error(format("Failed to call '%s': the table's field '%s' is a %s value, not a function", label, name,
    type(f)), 0)
end
function H.has(t, name) return type(t[name]) == "function" end
function H.set(t, name, v) t[name] = v end
function H.array() return {} end
function H.append(a, ...)
  local n = #a
  for i = 1, select("#", ...) do a[n + i] = (select(i, ...)) end
end
local function getContact(c, i) return c.contacts[(i or 0) + 1] end
function H.contact(px, py, pz, nx, ny, nz, this, other, separation)
  return {point = Vector3.New(px, py, pz), normal = Vector3.New(nx, ny, nz), thisCollider = this,
    otherCollider = other, separation = separation}
end
function H.collision(collider, go, tr, body, vx, vy, vz, count, contact)
  return {collider = collider, gameObject = go, transform = tr, rigidbody = body,
    relativeVelocity = Vector3.New(vx, vy, vz), contactCount = count, contacts = {contact},
    GetContact = getContact}
end
return H.call, H.has, H.set, H.array, H.append, H.contact, H.collision
)";

// The member order must equal the order of the chunk's return statement, because helpers() fills
// the struct by position.
struct Helpers {
  binding::LuaRef call, has, set, array, append, contact, collision;
};

// The helpers of a state, compiled on first use; a closed state's references read invalid, so a new
// state (even at the same address) compiles its own.
const Helpers& helpers(binding::State& state) {
  static Helpers cached;
  // valid() is asked first, as the address alone cannot tell a closed state from a new one in the
  // same place. Switching between two live states recompiles the chunk on each switch.
  if (cached.call.valid() && cached.call.state() == &state) return cached;
  std::vector<binding::Value> fns = state.doString(kHelpers, "=korva/ScriptTable");
  // Throws if the chunk returned too few values or something that is not a reference, so a
  // half-filled cache is never stored.
  auto at = [&](size_t i) { return std::get<binding::LuaRef>(fns.at(i)); };
  cached = Helpers{at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
  return cached;
}

binding::Value ref(const binding::LuaRef& r) {
  return binding::Value(r);
}

binding::Value text(std::string_view s) {
  return binding::Value(std::string(s));
}

}  // namespace

std::vector<binding::Value> callMethod(binding::State& state, const binding::LuaRef& table,
                                       std::string_view name, const std::vector<binding::Value>& args,
                                       Missing other, std::string_view label) {
  std::vector<binding::Value> all;
  all.reserve(4 + args.size());
  all.push_back(ref(table));
  all.push_back(text(name));
  // Becomes the helper's strict flag: with false, a field holding, say, a number is passed over
  // silently; with true, it raises the error that contains the label.
  all.push_back(other == Missing::Error);
  all.push_back(text(label));
  all.insert(all.end(), args.begin(), args.end());
  return state.call(helpers(state).call, all);
}

bool hasFunction(binding::State& state, const binding::LuaRef& table, std::string_view name) {
  std::vector<binding::Value> r = state.call(helpers(state).has, {ref(table), text(name)});
  // The type is tested before std::get, which would throw on any other kind of value.
  return !r.empty() && std::holds_alternative<bool>(r[0]) && std::get<bool>(r[0]);
}

void setField(binding::State& state, const binding::LuaRef& table, std::string_view name,
              const binding::Value& value) {
  state.call(helpers(state).set, {ref(table), text(name), value});
}

binding::LuaRef makeArray(binding::State& state, const std::vector<binding::Value>& values) {
  const Helpers& h = helpers(state);
  binding::LuaRef array = std::get<binding::LuaRef>(state.call(h.array).at(0));
  constexpr size_t kChunk = 8;
  // Ten values take two calls, of eight and two. The append helper starts from the array's current
  // length, so the second call continues at index 9. With the array itself, a call passes at most
  // nine arguments, as many as the collision helper takes. An empty list makes no call and returns
  // the empty table.
  for (size_t i = 0; i < values.size(); i += kChunk) {
    std::vector<binding::Value> args{ref(array)};
    for (size_t k = i; k < values.size() && k < i + kChunk; ++k) args.push_back(values[k]);
    state.call(h.append, args);
  }
  return array;
}

// The Lua helpers look up the global Vector3 when they run, not when they are compiled, so it must
// exist in the state by the time of this call.
binding::LuaRef makeCollision(binding::State& state, const Collision& c) {
  const Helpers& h = helpers(state);
  auto obj = [](Object* o) { return binding::Value(o); };
  binding::Value contact;
  // Without a contact, c.contact is not read and the value stays at its default.
  if (c.contactCount > 0) {
    const ContactPoint& p = c.contact;
    // Six plain numbers in a row: point first, then normal. Swapping them would raise no error and
    // only give scripts wrong vectors.
    contact = state
                  .call(h.contact, {double(p.point.x), double(p.point.y), double(p.point.z),
                                    double(p.normal.x), double(p.normal.y), double(p.normal.z),
                                    obj(p.thisCollider), obj(p.otherCollider), double(p.separation)})
                  .at(0);
  }
  std::vector<binding::Value> r =
      state.call(h.collision, {obj(c.collider), obj(c.gameObject), obj(c.transform), obj(c.rigidbody),
                               double(c.relativeVelocity.x), double(c.relativeVelocity.y),
                               double(c.relativeVelocity.z), double(c.contactCount), contact});
  return std::get<binding::LuaRef>(r.at(0));
}

}  // namespace korva::host::scripttable
