// CLuaTableBehaviour for scripts. The injection lists cross as fresh arrays of {name = ..., value = ...}
// tables; assigning such an array replaces a list.
#include "host/boot/wrap_CLuaTableBehaviour.h"

#include "binding/Class.h"
#include "host/boot/CLuaTableBehaviour.h"

namespace korva::host {
namespace {

// How one record's value crosses: as the binding layer's conversion of `Script`.
template <class Record>
struct RecordValue;
template <>
struct RecordValue<Injection> {
  using Script = GameObject*;
  static Script out(const Injection& r) { return r.value.get(); }
  static void in(Injection& r, Script v) { r.value = v; }
};
template <>
struct RecordValue<FloatObject> {
  using Script = float;
  static Script out(const FloatObject& r) { return r.value; }
  static void in(FloatObject& r, Script v) { r.value = v; }
};
template <>
struct RecordValue<StringObject> {
  using Script = std::string;
  static const Script& out(const StringObject& r) { return r.value; }
  static void in(StringObject& r, Script v) { r.value = std::move(v); }
};
template <>
struct RecordValue<ArrayStringObject> {
  using Script = std::vector<std::string>;
  static const Script& out(const ArrayStringObject& r) { return r.value; }
  static void in(ArrayStringObject& r, Script v) { r.value = std::move(v); }
};
template <>
struct RecordValue<FloatStringObject> {
  using Script = std::vector<float>;
  static const Script& out(const FloatStringObject& r) { return r.value; }
  static void in(FloatStringObject& r, Script v) { r.value = std::move(v); }
};

// Converts a whole list by looping over its Lua array and leaving each element's value to the
// Stack of its Script type. get checks nothing itself, so it needs an argument that match
// accepted: without a string name, lua_tostring could yield null, which std::string cannot be
// assigned from.
template <class Record>
struct RecordList {
  using Value = RecordValue<Record>;
  using S = binding::Stack<typename Value::Script>;

  // Every element is a table with a string name and a fitting (or nil) value.
  static int match(lua_State* L, int i) {
    if (!lua_istable(L, i)) return 0;
    // An empty table has length 0, skips the loop and matches, so it reads back as an empty list.
    const int n = int(lua_objlen(L, i));
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      // An absolute index, because the fields pushed next would shift a relative one.
      const int e = lua_gettop(L);
      bool ok = lua_istable(L, e);
      if (ok) {
        lua_getfield(L, e, "name");
        // The exact type is tested since lua_isstring would also take a number: {name = 5} is
        // refused.
        ok = lua_type(L, -1) == LUA_TSTRING;
        // Fetched even after a bad name, so the pop of two below fits either outcome.
        lua_getfield(L, e, "value");
        ok = ok && (lua_isnil(L, -1) || S::match(L, lua_gettop(L)) > 0);
        lua_pop(L, 2);
      }
      // Drops the element before any early return, leaving the stack as it was found.
      lua_pop(L, 1);
      if (!ok) return 0;
    }
    return 2;
  }
  static std::vector<Record> get(binding::State& s, lua_State* L, int i) {
    std::vector<Record> out;
    const int n = int(lua_objlen(L, i));
    out.resize(size_t(n));
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      lua_getfield(L, -1, "name");
      out[size_t(k - 1)].name = lua_tostring(L, -1);
      lua_getfield(L, -2, "value");
      // A nil value leaves the record's default-constructed one in place.
      if (!lua_isnil(L, -1)) Value::in(out[size_t(k - 1)], S::get(s, L, lua_gettop(L)));
      lua_pop(L, 3);
    }
    return out;
  }
  static void push(binding::State& s, lua_State* L, const std::vector<Record>& list) {
    lua_createtable(L, int(list.size()), 0);
    for (size_t k = 0; k < list.size(); ++k) {
      lua_createtable(L, 0, 2);
      lua_pushlstring(L, list[k].name.data(), list[k].name.size());
      lua_setfield(L, -2, "name");
      S::push(s, L, Value::out(list[k]));
      lua_setfield(L, -2, "value");
      // Lua arrays start at 1, so list[0] lands at index 1; the call also pops the finished record
      // table.
      lua_rawseti(L, -2, int(k + 1));
    }
  }
};

}  // namespace
}  // namespace korva::host

namespace korva::binding {
// These specializations stand ahead of the registration below because C++ wants each one declared
// before the first use that would instantiate it.
template <>
struct Stack<std::vector<host::Injection>> : host::RecordList<host::Injection> {};
template <>
struct Stack<std::vector<host::FloatObject>> : host::RecordList<host::FloatObject> {};
template <>
struct Stack<std::vector<host::StringObject>> : host::RecordList<host::StringObject> {};
template <>
struct Stack<std::vector<host::ArrayStringObject>> : host::RecordList<host::ArrayStringObject> {};
template <>
struct Stack<std::vector<host::FloatStringObject>> : host::RecordList<host::FloatStringObject> {};
}  // namespace korva::binding

namespace korva::host {

void wrap_CLuaTableBehaviour(binding::State& s) {
  using T = CLuaTableBehaviour;
  // Behaviour must be registered before this, as the base. CallFunc is bound twice, once with the
  // name alone and once with a single extra argument handed through.
  binding::beginClass<T, Behaviour>(s, "CLuaTableBehaviour")
      .method("Awake", [](T* t) { t->Awake(); })
      .method("Start", [](T* t) { t->Start(); })
      .method("GetLuaTable", [](T* t) { return t->GetLuaTable(); })
      .method("CallFunc", [](T* t, std::string_view name) { t->CallFunc(name); })
      .method("CallFunc",
              [](T* t, std::string_view name, binding::Value param) { t->CallFunc(name, param); });
}

}  // namespace korva::host
