#pragma once
// Value conversions between C++ and Lua, and the argument matching built on them: `Stack<T>` for every
// type a registered function takes or returns. Include this (not Class.h) where a file only converts
// values; Class.h includes it for the registration builders.
//
// Each `Stack<T>` has up to three static members:
//   static int match(lua_State* L, int i);          // 0: does not fit, 1: convertible, 2: exact
//   static T get(State& s, lua_State* L, int i);    // converts a value that matched (never called otherwise)
//   static void push(State& s, lua_State* L, T v);  // pushes one value (omitted by parameter-only types)
// Overloads are chosen by the sum of their parameters' match scores. A converter of one's own is a
// specialisation in namespace korva::binding, written with the public helpers below:
//
//   template <>
//   struct Stack<host::AssetType> {
//     static int match(lua_State* L, int i) { return engineTypeOfClassTable(L, i) ? 2 : 0; }
//     static host::AssetType get(State&, lua_State* L, int i) { return {engineTypeOfClassTable(L, i)}; }
//   };
//
// Inside a glue body, throwing `binding::InvalidArguments` reports "invalid arguments to method:
// Class.Member" at the script's call, as a value that failed match() does.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/Handle.h"
#include "engine/core/Math.h"

namespace korva::binding {

// A host object living inside an engine object (for example an event list member); its handle reads as
// destroyed once the owner is. With no owner the object must live as long as the process (singletons).
template <class T>
struct Borrowed {
  T* ptr = nullptr;
  const Object* owner = nullptr;
};

// A host list handed to scripts as the same object: a handle with count, 1-based indexing and iteration.
template <class T>
using List = std::shared_ptr<std::vector<T>>;

template <class T>
struct Stack;
// Host callbacks (Callback.h).
template <class Sig>
class Callback;

// Thrown by glue code when a value does not fit the member it was passed to; the script sees "invalid
// arguments to method: Class.Member".
using InvalidArguments = detail::InvalidArguments;

// The engine type of the registered class table at idx (the engine's GameObject type for the table
// GameObject), or nullptr for anything else, including tables of classes that are not engine objects.
inline const TypeInfo* engineTypeOfClassTable(lua_State* L, int idx) {
  const detail::ClassInfo* c = detail::classOfTable(L, idx);
  return c ? c->engineType : nullptr;
}

namespace detail {

template <class T>
concept HandleClass = requires {
  requires Stack<T>::isHandleClass;
};

template <class T>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};
template <class R, class... A>
struct IsStdFunction<Callback<R(A...)>> : std::true_type {};

template <class T>
struct IsTuple : std::false_type {};
template <class... A>
struct IsTuple<std::tuple<A...>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
std::string formatMessage(const char* fmt, ...);
const char* luaTypeName(lua_State* L, int idx);

template <class D>
const char* expectedName() {
  if constexpr (std::is_same_v<D, bool>)
    return "boolean";
  else if constexpr (std::is_arithmetic_v<D>)
    return "number";
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
    return "string";
  else
    return "value";
}

// Arguments converted in one pass on the hot path (one C API call per number).
template <class P>
struct Fused {
  static constexpr bool ok = false;
};
template <class P>
requires(std::is_arithmetic_v<std::remove_cvref_t<P>> &&
         !std::is_same_v<std::remove_cvref_t<P>, bool>) struct Fused<P> {
  static constexpr bool ok = true;
  using T = std::remove_cvref_t<P>;
  static bool get(lua_State* L, int i, T& out, bool) {
    lua_Number d = lua_tonumber(L, i);
    if (d == 0) [[unlikely]] {
      const int t = lua_type(L, i);
      if (t != LUA_TNUMBER && !(t == LUA_TSTRING && lua_isnumber(L, i))) {
        if (auto* e = toEnum(L, i)) {
          out = static_cast<T>(e->value);
          return true;
        }
        return false;
      }
    }
    if constexpr (std::is_integral_v<T>)
      if (!(d > double(std::numeric_limits<T>::lowest()) - 1.0 &&
            d < double(std::numeric_limits<T>::max()) + 1.0))
        return false;
    out = static_cast<T>(d);
    return true;
  }
};

// The class record of T in state s; throws when T was never registered.
ClassInfo& requireClass(State& s, const void* key, const char* cppName);
EnumInfo& requireEnum(State& s, const void* key, const char* cppName);
void pushValueType(State& s, lua_State* L, Registry::ValueType type);
// Reads field `name` of the table at idx as a number; false when absent or not a number.
bool numberField(lua_State* L, int idx, const char* name, float& out);

}  // namespace detail

// ---------------------------------------------------------------------------------------------------------
// Conversions. Each Stack<T> has match (0 = no, 1 = convertible, 2 = exact), get and push.

// Registered classes and enumerations (the primary template).
template <class T>
struct Stack {
  static constexpr bool isHandleClass = !std::is_enum_v<T>;
  static int match(lua_State* L, int i) {
    if constexpr (std::is_enum_v<T>) {
      if (auto* e = detail::toEnum(L, i)) return e->info->key == typeKey<T>() ? 2 : 0;
      return lua_type(L, i) == LUA_TNUMBER ? 1 : 0;
    } else {
      auto* h = detail::toHandle(L, i);
      return h ? detail::handleMatch(h, typeKey<T>()) : 0;
    }
  }
  static T get(State& s, lua_State* L, int i) {
    if constexpr (std::is_enum_v<T>) {
      if (auto* e = detail::toEnum(L, i)) return static_cast<T>(e->value);
      auto& info = detail::requireEnum(s, typeKey<T>(), typeid(T).name());
      double n = lua_tonumber(L, i);
      auto v = static_cast<int64_t>(n);
      if (double(v) != n || !info.nameOf(v))
        throw std::runtime_error(
            detail::formatMessage(msg::kBadEnumValue, lua_tostring(L, i), info.name.c_str()));
      return static_cast<T>(v);
    } else {
      auto* h = detail::toHandle(L, i);
      detail::checkAlive(h);
      return *static_cast<T*>(detail::castHandle(h, typeKey<T>()));
    }
  }
  static void push(State& s, lua_State* L, T v) {
    if constexpr (std::is_enum_v<T>) {
      s.registry().pushEnum(L, detail::requireEnum(s, typeKey<T>(), typeid(T).name()), int64_t(v));
    } else {
      static_assert(!std::is_base_of_v<Object, T>, "engine objects cross by pointer");
      auto& cls = detail::requireClass(s, typeKey<T>(), typeid(T).name());
      auto p = std::make_unique<T>(std::move(v));
      s.registry().pushHandle(L, cls, p.get(), {}, {}, true);
      p.release();
    }
  }
};

// Pointers to engine objects and registered classes; nil is nullptr.
template <class T>
struct Stack<T*> {
  using U = std::remove_cv_t<T>;
  static int match(lua_State* L, int i) {
    if (lua_isnil(L, i)) return 2;
    auto* h = detail::toHandle(L, i);
    return h ? detail::handleMatch(h, typeKey<U>()) : 0;
  }
  static T* get(State&, lua_State* L, int i) {
    auto* h = detail::toHandle(L, i);
    if (!h) return nullptr;
    detail::checkAlive(h);
    return static_cast<T*>(detail::castHandle(h, typeKey<U>()));
  }
  static void push(State& s, lua_State* L, T* p) {
    static_assert(std::is_base_of_v<Object, U>,
                  "only engine objects cross as raw pointers; use Borrowed, shared_ptr or a value");
    s.registry().pushObject(L, const_cast<U*>(p));
  }
};

// Weak references to engine objects cross as their targets (nil when empty or destroyed).
template <class T>
struct Stack<Ref<T>> {
  static int match(lua_State* L, int i) { return Stack<T*>::match(L, i); }
  static Ref<T> get(State& s, lua_State* L, int i) { return Ref<T>(Stack<T*>::get(s, L, i)); }
  static void push(State& s, lua_State* L, const Ref<T>& r) { Stack<T*>::push(s, L, r.get()); }
};

template <class T>
struct Stack<Borrowed<T>> {
  static void push(State& s, lua_State* L, const Borrowed<T>& b) {
    if (!b.ptr) return lua_pushnil(L);
    auto& cls = detail::requireClass(s, typeKey<T>(), typeid(T).name());
    s.registry().pushHandle(L, cls, b.ptr, b.owner ? b.owner->life() : nullptr, {}, false);
  }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  static int match(lua_State* L, int i) {
    if (lua_isnil(L, i)) return 2;
    auto* h = detail::toHandle(L, i);
    return h && h->keep ? detail::handleMatch(h, typeKey<T>()) : 0;
  }
  static std::shared_ptr<T> get(State&, lua_State* L, int i) {
    auto* h = detail::toHandle(L, i);
    if (!h) return nullptr;
    return std::shared_ptr<T>(h->keep, static_cast<T*>(detail::castHandle(h, typeKey<T>())));
  }
  static void push(State& s, lua_State* L, const std::shared_ptr<T>& p) {
    if (!p) return lua_pushnil(L);
    auto& cls = detail::requireClass(s, typeKey<T>(), typeid(T).name());
    s.registry().pushHandle(L, cls, p.get(), {}, p, false);
  }
};

template <class T>
struct Stack<std::unique_ptr<T>> {
  static void push(State& s, lua_State* L, std::unique_ptr<T> p) {
    if (!p) return lua_pushnil(L);
    auto& cls = detail::requireClass(s, typeKey<T>(), typeid(T).name());
    s.registry().pushHandle(L, cls, p.get(), {}, {}, true);
    p.release();
  }
};

template <class T>
requires std::is_arithmetic_v<T>
struct Stack<T> {
  static int match(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TNUMBER) [[likely]] {
      if constexpr (std::is_integral_v<T>) {
        double d = lua_tonumber(L, i);
        // Integers: truncated toward zero, rejected outside the type's range (and NaN).
        if (!(d > double(std::numeric_limits<T>::lowest()) - 1.0 &&
              d < double(std::numeric_limits<T>::max()) + 1.0))
          return 0;
      }
      return 2;
    }
    if (lua_type(L, i) == LUA_TSTRING) {
      T v;
      return detail::Fused<T>::get(L, i, v, true) ? 1 : 0;
    }
    return detail::toEnum(L, i) ? 1 : 0;
  }
  static T get(State&, lua_State* L, int i) {
    T v{};
    detail::Fused<T>::get(L, i, v, true);
    return v;
  }
  static void push(State&, lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <>
struct Stack<bool> {
  static int match(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TBOOLEAN ? 2 : t == LUA_TNIL ? 1 : 0;
  }
  static bool get(State&, lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
  static void push(State&, lua_State* L, bool v) { lua_pushboolean(L, v); }
};

template <>
struct Stack<std::string_view> {
  static int match(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TSTRING ? 2 : t == LUA_TNUMBER ? 1 : 0;
  }
  static std::string_view get(State&, lua_State* L, int i) {
    size_t n = 0;
    const char* p = lua_tolstring(L, i, &n);
    return {p, n};
  }
  static void push(State&, lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<std::string> {
  static int match(lua_State* L, int i) { return Stack<std::string_view>::match(L, i); }
  static std::string get(State& s, lua_State* L, int i) {
    return std::string(Stack<std::string_view>::get(s, L, i));
  }
  static void push(State&, lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<const char*> {
  static int match(lua_State* L, int i) { return lua_isnil(L, i) ? 2 : Stack<std::string_view>::match(L, i); }
  static const char* get(State&, lua_State* L, int i) { return lua_tostring(L, i); }
  static void push(State&, lua_State* L, const char* v) { v ? lua_pushstring(L, v) : lua_pushnil(L); }
};

// Byte arrays cross as Lua strings (binary-safe); a table of numbers 0..255 is accepted too.
template <>
struct Stack<std::vector<uint8_t>> {
  static int match(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TSTRING ? 2 : t == LUA_TTABLE ? 1 : 0;
  }
  static std::vector<uint8_t> get(State&, lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) {
      size_t n = 0;
      auto* p = reinterpret_cast<const uint8_t*>(lua_tolstring(L, i, &n));
      return {p, p + n};
    }
    std::vector<uint8_t> out(lua_objlen(L, i));
    for (size_t k = 0; k < out.size(); ++k) {
      lua_rawgeti(L, i, int(k + 1));
      out[k] = static_cast<uint8_t>(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void push(State&, lua_State* L, const std::vector<uint8_t>& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
};

// Arrays and lists of values: new 1-based tables; from scripts a sequence table or a list handle.
template <class T>
struct Stack<std::vector<T>> {
  static int match(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TTABLE) {
      const int n = int(lua_objlen(L, i));
      for (int k = 1; k <= n; ++k) {
        lua_rawgeti(L, i, k);
        int m = Stack<T>::match(L, -1);
        lua_pop(L, 1);
        if (!m) return 0;
      }
      return 2;
    }
    auto* h = detail::toHandle(L, i);
    return h && h->cls->key == typeKey<std::vector<T>>() ? 2 : 0;
  }
  static std::vector<T> get(State& s, lua_State* L, int i) {
    if (auto* h = detail::toHandle(L, i)) return *static_cast<std::vector<T>*>(h->ptr);
    i = i < 0 ? lua_gettop(L) + i + 1 : i;
    const int n = int(lua_objlen(L, i));
    std::vector<T> out;
    out.reserve(n);
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      out.push_back(Stack<T>::get(s, L, lua_gettop(L)));
      lua_pop(L, 1);
    }
    return out;
  }
  static void push(State& s, lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, int(v.size()), 0);
    for (size_t k = 0; k < v.size(); ++k) {
      if constexpr (std::is_same_v<T, bool>)
        lua_pushboolean(L, v[k]);
      else
        Stack<T>::push(s, L, v[k]);
      lua_rawseti(L, -2, int(k + 1));
    }
  }
};

template <class T>
struct Stack<std::optional<T>> {
  static int match(lua_State* L, int i) { return lua_isnoneornil(L, i) ? 2 : Stack<T>::match(L, i); }
  static std::optional<T> get(State& s, lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return Stack<T>::get(s, L, i);
  }
  static void push(State& s, lua_State* L, const std::optional<T>& v) {
    if (v)
      Stack<T>::push(s, L, *v);
    else
      lua_pushnil(L);
  }
};

template <>
struct Stack<LuaRef> {
  static int match(lua_State*, int) { return 2; }
  static LuaRef get(State& s, lua_State* L, int i) { return LuaRef(s, L, i); }
  static void push(State&, lua_State* L, const LuaRef& r) { r.push(L); }
};

template <>
struct Stack<Value> {
  static int match(lua_State*, int) { return 2; }
  static Value get(State& s, lua_State* L, int i) { return s.toValue(L, i); }
  static void push(State& s, lua_State* L, const Value& v) { s.pushValue(L, v); }
};

// Value types: Lua tables with the base script's metatables, read by field name (ValueTypes.cpp).
#define KORVA_VALUE_TYPE(Type)                               \
  template <>                                                \
  struct Stack<Type> {                                       \
    static constexpr const char* kScriptName = #Type;        \
    static bool tryGet(lua_State* L, int i, Type& out);      \
    static int match(lua_State* L, int i);                   \
    static Type get(State& s, lua_State* L, int i);          \
    static void push(State& s, lua_State* L, const Type& v); \
  };
KORVA_VALUE_TYPE(Vector2)
KORVA_VALUE_TYPE(Vector3)
KORVA_VALUE_TYPE(Vector4)
KORVA_VALUE_TYPE(Color)
KORVA_VALUE_TYPE(Quaternion)
KORVA_VALUE_TYPE(Rect)
#undef KORVA_VALUE_TYPE

// Value types and booleans convert in one pass too: the fields are read once, not once to match and
// again to convert.
namespace detail {
template <class P>
requires requires(lua_State* L, std::remove_cvref_t<P>& out) {
  Stack<std::remove_cvref_t<P>>::tryGet(L, 1, out);
}
struct Fused<P> {
  static constexpr bool ok = true;
  using T = std::remove_cvref_t<P>;
  static bool get(lua_State* L, int i, T& out, bool) { return Stack<T>::tryGet(L, i, out); }
};
template <class P>
requires std::is_same_v < std::remove_cvref_t<P>,
bool > struct Fused<P> {
  static constexpr bool ok = true;
  static bool get(lua_State* L, int i, bool& out, bool) {
    const int t = lua_type(L, i);
    out = t == LUA_TBOOLEAN && lua_toboolean(L, i);
    return t == LUA_TBOOLEAN || t == LUA_TNIL;
  }
};
}  // namespace detail
template <class T>
struct Stack<std::shared_ptr<std::vector<T>>> {
  using V = std::vector<T>;
  static int match(lua_State* L, int i) {
    if (lua_isnil(L, i)) return 2;
    auto* h = detail::toHandle(L, i);
    return h && h->cls->key == typeKey<V>() ? 2 : 0;
  }
  static std::shared_ptr<V> get(State&, lua_State* L, int i) {
    auto* h = detail::toHandle(L, i);
    if (!h) return nullptr;
    detail::checkAlive(h);
    if (h->keep) return std::shared_ptr<V>(h->keep, static_cast<V*>(h->ptr));
    return std::make_shared<V>(*static_cast<V*>(h->ptr));
  }
  static void push(State& s, lua_State* L, const std::shared_ptr<V>& p) {
    if (!p) return lua_pushnil(L);
    auto& cls = detail::requireClass(s, typeKey<V>(), typeid(V).name());
    s.registry().pushHandle(L, cls, p.get(), {}, p, false);
  }
};

// ---------------------------------------------------------------------------------------------------------
// The names scripts know parameter types by, for the messages of calls that do not fit (built only then).

namespace detail {
// The script name of a registered class or enumeration, or the fallback when it is not registered.
std::string registeredNameOf(lua_State* L, const void* key, bool isEnum, const char* fallback);
// What a script passed: its Lua type, or the class of a handle.
std::string givenTypeName(lua_State* L, int idx);

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsSharedVector : std::false_type {};
template <class T>
struct IsSharedVector<std::shared_ptr<std::vector<T>>> : std::true_type {};
template <class T>
struct IsWeakRef : std::false_type {};
template <class T>
struct IsWeakRef<Ref<T>> : std::true_type {
  using target = T;
};
template <class T>
struct IsBorrowed : std::false_type {};
template <class T>
struct IsBorrowed<Borrowed<T>> : std::true_type {
  using target = T;
};
template <class T>
struct IsSmartPointer : std::false_type {};
template <class T>
struct IsSmartPointer<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsSmartPointer<std::unique_ptr<T>> : std::true_type {};

template <class A>
std::string scriptTypeName(lua_State* L) {
  using T = std::remove_cvref_t<A>;
  if constexpr (requires { Stack<T>::kScriptName; })
    return Stack<T>::kScriptName;
  else if constexpr (std::is_same_v<T, bool>)
    return "boolean";
  else if constexpr (std::is_arithmetic_v<T>)
    return "number";
  else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                     std::is_same_v<T, const char*> || std::is_same_v<T, std::vector<uint8_t>>)
    return "string";
  else if constexpr (IsOptional<T>::value)
    return scriptTypeName<typename T::value_type>(L) + " or nil";
  else if constexpr (IsStdFunction<T>::value)
    return "function";
  else if constexpr (IsVector<T>::value)
    return "table of " + scriptTypeName<typename T::value_type>(L);
  else if constexpr (IsSharedVector<T>::value)
    return "list of " + scriptTypeName<typename T::element_type::value_type>(L);
  else if constexpr (IsWeakRef<T>::value)
    return registeredNameOf(L, typeKey<typename IsWeakRef<T>::target>(), false, "object");
  else if constexpr (IsBorrowed<T>::value)
    return registeredNameOf(L, typeKey<typename IsBorrowed<T>::target>(), false, "object");
  else if constexpr (IsSmartPointer<T>::value)
    return registeredNameOf(L, typeKey<std::remove_cv_t<typename T::element_type>>(), false, "object");
  else if constexpr (std::is_pointer_v<T>)
    return registeredNameOf(L, typeKey<std::remove_cv_t<std::remove_pointer_t<T>>>(), false, "object");
  else if constexpr (std::is_enum_v<T>)
    return registeredNameOf(L, typeKey<T>(), true, "enumeration");
  else if constexpr (std::is_class_v<T> && requires { Stack<T>::isHandleClass; })
    return registeredNameOf(L, typeKey<T>(), false, "object");
  else
    return "value";
}
}  // namespace detail

}  // namespace korva::binding
