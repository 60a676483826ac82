/*
 * Exposes AdjustManager to scripts and converts their loosely typed arguments into its C++ types.
 * Report tables are read field by field through field and flag into the report structs, which go
 * to the matching callback. Plain integers become enumeration values, with a range check for the
 * environment and log level but none for event numbers.
 */
#include "host/sdk/wrap_AdjustManager.h"

#include "binding/Class.h"
#include "host/sdk/AdjustManager.h"

namespace korva::host {

namespace {
using binding::LuaRef;

// A report record from a script: a table whose fields are named as the SDK's report fields.
std::optional<std::string> field(const LuaRef& table, const char* name) {
  binding::State* s = table.state();
  // A closed script state or a value that is not a table gives a missing field, not an error.
  if (!s || table.type() != LUA_TTABLE) return std::nullopt;
  lua_State* L = s->L();
  table.push(L);
  lua_getfield(L, -1, name);
  std::optional<std::string> out;
  // Numbers count as text, so Timestamp = 12 gives "12"; nil, booleans and tables stay missing.
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) out = lua_tostring(L, -1);
  // Pops the field and the table together to leave the stack as it was; out already holds its own
  // copy of the text.
  lua_pop(L, 2);
  return out;
}

bool flag(const LuaRef& table, const char* name) {
  binding::State* s = table.state();
  if (!s || table.type() != LUA_TTABLE) return false;
  lua_State* L = s->L();
  table.push(L);
  lua_getfield(L, -1, name);
  // Lua truth applies: only nil and false give false, so WillRetry = 0 reads as true.
  bool out = lua_toboolean(L, -1) != 0;
  lua_pop(L, 2);
  return out;
}

AdjustEventReport eventReport(const LuaRef& t) {
  // Values are matched by position to the members of AdjustEventReport. The text members share one
  // type, so a changed order would still compile and mix up the fields.
  return {field(t, "Message"),    field(t, "Timestamp"),    field(t, "Adid"), field(t, "EventToken"),
          field(t, "CallbackId"), field(t, "JsonResponse"), flag(t, "WillRetry")};
}

AdjustSessionReport sessionReport(const LuaRef& t) {
  return {field(t, "Message"), field(t, "Timestamp"), field(t, "Adid"), field(t, "JsonResponse"),
          flag(t, "WillRetry")};
}

AdjustEnvironment environment(int v) {
  // Checked before the cast, so 2 throws and never becomes an unnamed environment.
  if (v != 0 && v != 1) throw binding::InvalidArguments();
  return static_cast<AdjustEnvironment>(v);
}

AdjustLogLevel logLevel(int v) {
  // The upper bound is Suppress, the last level; it must move if the enumeration grows.
  if (v < 0 || v > 6) throw binding::InvalidArguments();
  return static_cast<AdjustLogLevel>(v);
}
}  // namespace

void wrap_AdjustManager(binding::State& s) {
  using M = AdjustManager;
  binding::beginClass<M>(s, "AdjustManager")
      .constructor<>()
      // Environment: 0 sandbox, 1 production; log level: 0 verbose to 6 suppress.
      .function("AdjustInitialize", [](std::string appToken, int env, int level) {
        // Both conversions run before the call, so a bad number starts nothing.
        M::AdjustInitialize(appToken, environment(env), logLevel(level));
      })
      .function("EventSuccessCallback", [](LuaRef r) { M::EventSuccessCallback(eventReport(r)); })
      .function("EventFailureCallback", [](LuaRef r) { M::EventFailureCallback(eventReport(r)); })
      .function("SessionSuccessCallback", [](LuaRef r) { M::SessionSuccessCallback(sessionReport(r)); })
      .function("SessionFailureCallback", [](LuaRef r) { M::SessionFailureCallback(sessionReport(r)); })
      .function("AttributionChangedCallback",
                [](LuaRef r) {
                  M::AttributionChangedCallback({field(r, "trackerName"), field(r, "trackerToken"),
                                                 field(r, "network"), field(r, "campaign"), field(r, "adgroup"),
                                                 field(r, "creative"), field(r, "clickLabel"), field(r, "adid")});
                })
      .function<&M::AdjustTrackEventByCallbackParameter>("AdjustTrackEventByCallbackParameter")
      // A number outside the enumeration is tracked too, with the empty token.
      .function("AdjustTrackEventByCallbackParameter",
                [](int event, std::string json) {
                  M::AdjustTrackEventByCallbackParameter(static_cast<AdjustTrackEventEnum>(event), json);
                })
      .function<&M::AdjustTrackEventByNoviceCheckEventEnum>("AdjustTrackEventByNoviceCheckEventEnum")
      .function<&M::AdjustInit>("AdjustInit")
      .staticProperty("AdjustSwitch", [] { return M::AdjustSwitch; }, [](bool v) { M::AdjustSwitch = v; });
}

}  // namespace korva::host
