#include "host/scriptlib/wrap_NotifySystem.h"

#include "binding/Class.h"
#include "binding/Stack.h"
#include "host/scriptlib/NotifySystem.h"

namespace korva::host {

namespace {
using binding::LuaRef;
using binding::Value;

// A script value the bus carries untouched: a table, function, userdata or engine object.
struct ScriptObject final : NotifyValue::Object {
  explicit ScriptObject(Value v) : value(std::move(v)) {}
  Value value;
};

NotifyValue fromScript(const std::optional<Value>& value) {
  if (!value) return {};
  if (auto* b = std::get_if<bool>(&*value)) return *b;
  if (auto* d = std::get_if<double>(&*value)) return *d;
  if (auto* t = std::get_if<std::string>(&*value)) return *t;
  if (std::holds_alternative<std::monostate>(*value)) return {};
  return std::make_shared<const ScriptObject>(*value);
}

// Host records that are not script values reach scripts as nil.
Value toScript(const NotifyValue& value) {
  if (auto* b = value.get<bool>()) return *b;
  if (auto* d = value.get<double>()) return *d;
  if (auto* t = value.get<std::string>()) return *t;
  if (auto* o = value.get<std::shared_ptr<const NotifyValue::Object>>())
    if (auto* script = dynamic_cast<const ScriptObject*>(o->get())) return script->value;
  return {};
}

// The identity of a Lua value, as two references to it share it.
const void* identityOf(const LuaRef& ref) {
  binding::State* s = ref.state();
  if (!s) return nullptr;
  lua_State* L = s->L();
  ref.push(L);
  const void* p = lua_topointer(L, -1);
  lua_pop(L, 1);
  return p;
}

// A listener calling a script function (method style with self first when self is given). Two listeners
// of the same function and self are equal, so scripts remove what they registered with a fresh reference.
// nil gives the empty listener; anything else that is not a function is an invalid argument.
NotifySystem::Listener listener(const LuaRef& fn, const std::optional<LuaRef>& self, bool call) {
  if (fn.type() == LUA_TNIL) return {};
  if (fn.type() != LUA_TFUNCTION) throw binding::InvalidArguments();
  bool method = self && self->type() != LUA_TNIL;
  NotifySystem::Listener::Identity identity{method ? identityOf(*self) : nullptr, identityOf(fn)};
  if (!call) return NotifySystem::Listener([](const NotifyValue&) {}, identity);
  std::optional<LuaRef> target = method ? self : std::nullopt;
  return NotifySystem::Listener(
      [fn, target](const NotifyValue& value) {
        binding::State* s = fn.state();
        if (!s) return;  // the script state was closed: its listeners are inert
        std::vector<Value> args;
        if (target) args.emplace_back(*target);
        args.push_back(toScript(value));
        s->call(fn, args);
      },
      identity);
}
}  // namespace

void wrap_NotifySystem(binding::State& s) {
  binding::beginClass<NotifySystem>(s, "NotifySystem")
      .function("Send", [](int message,
                           std::optional<Value> value) { NotifySystem::Send(message, fromScript(value)); })
      .function("Listening",
                [](int message, const LuaRef& fn, std::optional<LuaRef> self) {
                  NotifySystem::Listening(message, listener(fn, self, true));
                })
      .function("HasListening",
                [](int message, std::optional<LuaRef>) { return NotifySystem::HasListening(message); })
      .function("RemoveListening",
                [](int message, const LuaRef& fn, std::optional<LuaRef> self) {
                  NotifySystem::RemoveListening(message, listener(fn, self, false));
                })
      .function<&NotifySystem::RemoveMessage>("RemoveMessage")
      .function<&NotifySystem::RemoveAll>("RemoveAll");
}

}  // namespace korva::host
