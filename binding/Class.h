#pragma once
// Declarative registration of host classes, enumerations, functions and callback kinds, and the value
// conversions they use. Heavy templates: include only from wrap_*.cpp files (and tests).
//
//   binding::beginClass<GameObject, Object>(state, "GameObject")
//       .function("Find", &GameObject::Find)
//       .method("SetActive", &GameObject::SetActive)
//       .property("activeSelf", &GameObject::activeSelf);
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

#include "binding/Event.h"
#include "binding/Handle.h"
#include "engine/core/Math.h"

namespace korva::binding {

// Trailing default arguments of a registered function: `.method("SetParent", &T::SetParent, Defaults{true})`.
template <class... D>
struct Defaults {
  std::tuple<D...> values;
  Defaults(D... d) : values(std::move(d)...) {}
};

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

namespace detail {

template <class T>
concept HandleClass = requires {
  requires Stack<T>::isHandleClass;
};

template <class T>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

template <class T>
struct IsTuple : std::false_type {};
template <class... A>
struct IsTuple<std::tuple<A...>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Argument storage while a call is converted: registered classes passed by reference are held by pointer.
template <class P>
struct Arg {
  using D = std::remove_cvref_t<P>;
  static constexpr bool byPointer = std::is_lvalue_reference_v<P> && HandleClass<D>;
  using Stored = std::conditional_t<byPointer, std::add_pointer_t<std::remove_reference_t<P>>, D>;
  using Conv = std::conditional_t<byPointer, std::add_pointer_t<std::remove_reference_t<P>>, D>;
  static decltype(auto) pass(Stored& s) {
    if constexpr (byPointer)
      return static_cast<P>(*s);
    else if constexpr (std::is_lvalue_reference_v<P>)
      return static_cast<P>(s);
    else
      return std::move(s);
  }
};

// Signature of anything callable: parameters include the object for member functions.
template <class F>
struct Sig;
template <class R, class... A>
struct Sig<R (*)(A...)> {
  using Ret = R;
  using Params = std::tuple<A...>;
};
template <class R, class... A>
struct Sig<R (*)(A...) noexcept> : Sig<R (*)(A...)> {};
template <class R, class C, class... A>
struct Sig<R (C::*)(A...)> {
  using Ret = R;
  using Params = std::tuple<C*, A...>;
  using Self = C;
};
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) const> {
  using Ret = R;
  using Params = std::tuple<const C*, A...>;
  using Self = C;
};
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) noexcept> : Sig<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) const noexcept> : Sig<R (C::*)(A...) const> {};

// Lambdas and functors: the parameters of operator(), without the closure object.
template <class F>
struct FunctorSig;
template <class R, class L, class... A>
struct FunctorSig<R (L::*)(A...) const> {
  using Ret = R;
  using Params = std::tuple<A...>;
};
template <class R, class L, class... A>
struct FunctorSig<R (L::*)(A...)> {
  using Ret = R;
  using Params = std::tuple<A...>;
};
template <class R, class L, class... A>
struct FunctorSig<R (L::*)(A...) const noexcept> : FunctorSig<R (L::*)(A...) const> {};

template <class F, bool = std::is_class_v<F>>
struct CallableSig : Sig<F> {};
template <class F>
struct CallableSig<F, true> : FunctorSig<decltype(&F::operator())> {};

template <class F>
struct Callable {
  using Ret = typename CallableSig<F>::Ret;
  using Params = typename CallableSig<F>::Params;
};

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

template <class R>
int pushResult(State& s, lua_State* L, R&& r) {
  using D = std::remove_cvref_t<R>;
  if constexpr (IsTuple<D>::value) {
    return std::apply([&](auto&&... v) { return (pushResult(s, L, v) + ... + 0); }, r);
  } else {
    static_assert(!std::is_lvalue_reference_v<R> || !HandleClass<D>,
                  "return registered classes by pointer (engine objects), value, shared_ptr or Borrowed");
    Stack<D>::push(s, L, std::forward<R>(r));
    return 1;
  }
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
template <class P>
requires(
    std::is_pointer_v<typename Arg<P>::Stored>&&
        std::is_class_v<std::remove_pointer_t<typename Arg<P>::Stored>> &&
    !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<typename Arg<P>::Stored>>, char>) struct Fused<P> {
  static constexpr bool ok = true;
  using S = typename Arg<P>::Stored;
  using U = std::remove_cv_t<std::remove_pointer_t<S>>;
  static bool get(lua_State* L, int i, S& out, bool required) {
    Handle* h = toHandle(L, i);
    if (!h) {
      if (required || Arg<P>::byPointer || !lua_isnil(L, i)) return false;
      out = nullptr;
      return true;
    }
    void* p = castHandle(h, typeKey<U>());
    if (!p) return false;
    checkAlive(h);
    out = static_cast<S>(p);
    return true;
  }
};

// A registered function: F is the callable, Defs its trailing defaults, Self whether argument 1 is the
// object and must not be nil.
template <class F, class Defs, bool Self>
struct Function final : FunctionEntry {
  using C = Callable<F>;
  using Params = typename C::Params;
  using R = typename C::Ret;
  static constexpr int N = int(std::tuple_size_v<Params>);
  static constexpr int D = int(std::tuple_size_v<Defs>);
  // Captureless callables need no storage: the glue reads no upvalue on the hot path.
  static constexpr bool kStateless = std::is_empty_v<F> && std::is_default_constructible_v<F> && D == 0;
  F f;
  Defs defaults;

  Function(F fn, Defs d) : f(std::move(fn)), defaults(std::move(d)) {
    minArgs = N - D;
    maxArgs = N;
  }

  template <int I>
  using P = std::tuple_element_t<I, Params>;

  static constexpr bool fusable() {
    if constexpr (D != 0)
      return false;
    else
      return []<int... I>(std::integer_sequence<int, I...>) {
        return (Fused<P<I>>::ok && ...);
      }
    (std::make_integer_sequence<int, N>());
  }

  template <int I>
  static int matchOne(lua_State* L, int top) {
    using A = typename Arg<P<I>>::Conv;
    constexpr int idx = I + 1;
    if (idx > top || (I >= N - D && lua_isnil(L, idx))) {
      if constexpr (I >= N - D || IsOptional<A>::value) return 2;
      return 0;
    }
    if constexpr ((Self && I == 0) || Arg<P<I>>::byPointer)
      if (lua_isnil(L, idx)) return 0;
    return Stack<A>::match(L, idx);
  }

  // strictCount: more non-nil arguments than parameters do not fit (overload sets choose by count).
  static int matchAll(lua_State* L, bool strictCount) {
    const int top = lua_gettop(L);
    if (strictCount && top > N)
      for (int i = N + 1; i <= top; ++i)
        if (!lua_isnil(L, i)) return 0;
    return [&]<int... I>(std::integer_sequence<int, I...>) {
      int total = 1;
      bool ok = true;
      ((ok = ok &&
             [&] {
               int m = matchOne<I>(L, top);
               total += m;
               return m > 0;
             }()),
       ...);
      return ok ? total : 0;
    }
    (std::make_integer_sequence<int, N>());
  }

  int match(lua_State* L) const override { return matchAll(L, true); }

  // Calls fn with the converted arguments and pushes its results; s may be null when the results need no
  // state (numbers, booleans, strings).
  template <class Args, int... I>
  static int callWith(State* s, lua_State* L, F& fn, Args& args, std::integer_sequence<int, I...>) {
    if constexpr (std::is_void_v<R>) {
      std::invoke(fn, Arg<P<I>>::pass(std::get<I>(args))...);
      return 0;
    } else {
      decltype(auto) r = std::invoke(fn, Arg<P<I>>::pass(std::get<I>(args))...);
      using D = std::remove_cvref_t<decltype(r)>;
      if constexpr (std::is_arithmetic_v<D> && !std::is_same_v<D, bool>) {
        lua_pushnumber(L, static_cast<lua_Number>(r));
        return 1;
      } else if constexpr (std::is_same_v<D, bool>) {
        lua_pushboolean(L, r);
        return 1;
      } else {
        return pushResult<decltype(r)>(s ? *s : stateOf(L), L, std::forward<decltype(r)>(r));
      }
    }
  }

  template <int I>
  static typename Arg<P<I>>::Stored getOne(State& s, lua_State* L, int top, Defs& defs) {
    using A = typename Arg<P<I>>::Conv;
    constexpr int idx = I + 1;
    if constexpr (I >= N - D) {
      if (idx > top || lua_isnil(L, idx)) return std::get<I - (N - D)>(defs);
    }
    return Stack<A>::get(s, L, idx);
  }

  // Converts (arguments known to fit), calls, pushes the results.
  static int invokeWith(State& s, lua_State* L, F& fn, Defs& defs) {
    const int top = lua_gettop(L);
    return [&]<int... I>(std::integer_sequence<int, I...> seq) {
      std::tuple<typename Arg<P<I>>::Stored...> args{getOne<I>(s, L, top, defs)...};
      return callWith(&s, L, fn, args, seq);
    }
    (std::make_integer_sequence<int, N>());
  }

  int invoke(lua_State* L) override { return invokeWith(*state, L, f, defaults); }

  // One pass over the arguments when all are of the fused kinds. A missing number or object fails like a
  // wrong one; extra arguments are ignored, as Lua functions do.
  static int fused(lua_State* L, F& fn, State* s) {
    return [&]<int... I>(std::integer_sequence<int, I...> seq) {
      std::tuple<typename Arg<P<I>>::Stored...> args{};
      if (!(Fused<P<I>>::get(L, I + 1, std::get<I>(args), Self && I == 0) && ...)) return -2;
      return callWith(s, L, fn, args, seq);
    }
    (std::make_integer_sequence<int, N>());
  }

  static int enter(lua_State* L) {
    if constexpr (kStateless) {
      F fn{};
      Defs defs{};
      if constexpr (fusable())
        return fused(L, fn, nullptr);
      else
        return matchAll(L, false) ? invokeWith(stateOf(L), L, fn, defs) : -2;
    } else {
      auto* e = static_cast<Function*>(entryOf(L));
      if constexpr (fusable())
        return fused(L, e->f, e->state);
      else
        return matchAll(L, false) ? e->invoke(L) : -2;
    }
  }
};

// Registers f under name in the table at tableIdx of the state's main thread (at integer key slot when
// slot > 0, for property records).
template <bool Self, class F, class Defs>
void addFunction(State& s, int tableIdx, std::string_view name, std::string fullName, F f, Defs defs,
                 int whereLevel = 1, int slot = 0) {
  using E = Function<F, Defs, Self>;
  auto e = std::make_unique<E>(std::move(f), std::move(defs));
  e->name = std::move(fullName);
  e->state = &s;
  e->whereLevel = whereLevel;
  s.registry().addFunction(s.L(), tableIdx, name, std::move(e), &glue<E>, slot);
}

// Reads a callback's result at idx; throws ScriptError when it does not fit R.
template <class R>
R callbackResult(State& s, lua_State* L, int idx) {
  using D = std::remove_cvref_t<R>;
  if constexpr (std::is_arithmetic_v<D> && !std::is_same_v<D, bool>) {
    D out;
    if (Fused<D>::get(L, idx, out, true)) [[likely]]
      return out;
  } else {
    if (Stack<D>::match(L, idx)) return Stack<D>::get(s, L, idx);
  }
  throw ScriptError(formatMessage(msg::kBadResult, expectedName<D>(), luaTypeName(L, idx)), "");
}

// Calls a Lua function held by a registry reference (optionally with a self table first) as a host callback.
template <class R, class... A>
struct LuaCallback {
  std::shared_ptr<RefHolder> fn;
  std::shared_ptr<RefHolder> self;

  R operator()(A... args) const {
    StateLink& link = *fn->link;
    State* s = link.state;
    if (!s) [[unlikely]]
      throw ScriptError(msg::kStateClosed, "");
    const bool nested = link.callbackDepth > 0;
    lua_State* L = nested ? link.L : link.callbackThread;
    int pushed = 1;
    if (nested) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, link.traceback);
      ++pushed;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn->ref);
    int n = sizeof...(A);
    if (self) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, self->ref);
      ++n;
      ++pushed;
    }
    // Each push adds exactly one value or throws having added none.
    try {
      ((Stack<std::remove_cvref_t<A>>::push(*s, L, args), ++pushed), ...);
    } catch (...) {
      lua_pop(L, pushed);
      throw;
    }
    struct Depth {
      int& depth;
      Depth(int& d) : depth(d) { ++depth; }
      ~Depth() { --depth; }
    } depth{link.callbackDepth};
    const int handler = nested ? -n - 2 : 1;
    if (lua_pcall(L, n, std::is_void_v<R> ? 0 : 1, handler)) [[unlikely]] {
      ScriptError e = takeError(*s, L);
      lua_pop(L, nested ? 2 : 1);
      throw e;
    }
    if constexpr (std::is_void_v<R>) {
      if (nested) lua_pop(L, 1);
    } else {
      struct Pop {
        lua_State* L;
        int n;
        ~Pop() { lua_pop(L, n); }
      } pop{L, nested ? 2 : 1};
      return callbackResult<R>(*s, L, -1);
    }
  }
};

template <class Sig>
struct CallbackOf;
template <class R, class... A>
struct CallbackOf<R(A...)> {
  using Fn = std::function<R(A...)>;
  static Fn make(State& s, lua_State* L, int fnIdx, int selfIdx) {
    lua_pushvalue(L, fnIdx);
    auto fn = std::make_shared<RefHolder>(s.link(), popRef(L));
    std::shared_ptr<RefHolder> self;
    if (selfIdx && !lua_isnoneornil(L, selfIdx)) {
      lua_pushvalue(L, selfIdx);
      self = std::make_shared<RefHolder>(s.link(), popRef(L));
    }
    return Fn(LuaCallback<R, A...>{std::move(fn), std::move(self)});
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

// Host callbacks: a Lua function (or a callback-kind handle of the same signature); nil is empty.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  using Fn = std::function<R(A...)>;
  static int match(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t == LUA_TFUNCTION || t == LUA_TNIL) return 2;
    auto* h = detail::toHandle(L, i);
    return h && h->cls->key == typeKey<Fn>() ? 2 : 0;
  }
  static Fn get(State& s, lua_State* L, int i) {
    if (lua_isnil(L, i)) return {};
    if (auto* h = detail::toHandle(L, i)) return *static_cast<Fn*>(h->ptr);
    return detail::CallbackOf<R(A...)>::make(s, L, i, 0);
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

// ---------------------------------------------------------------------------------------------------------
// Builders.

namespace detail {
// A function, member function or data member known at compile time, as a captureless callable.
template <auto F>
struct Fixed {
  template <class... A>
  decltype(auto) operator()(A&&... a) const {
    return std::invoke(F, std::forward<A>(a)...);
  }
};
template <auto F>
struct Callable<Fixed<F>> {
  using Ret = typename Sig<decltype(F)>::Ret;
  using Params = typename Sig<decltype(F)>::Params;
};
// Reads and writes data member M of T.
template <class T, auto M>
struct FieldGet {
  decltype(auto) operator()(T* t) const {
    return static_cast<const std::remove_reference_t<decltype(t->*M)>&>(t->*M);
  }
};
template <class T, auto M>
struct FieldSet {
  void operator()(T* t, const std::remove_cvref_t<decltype(std::declval<T*>()->*M)>& v) const { t->*M = v; }
};
template <class T, auto M>
struct Callable<FieldGet<T, M>> {
  using V = std::remove_cvref_t<decltype(std::declval<T*>()->*M)>;
  using Ret = const V&;
  using Params = std::tuple<T*>;
};
template <class T, auto M>
struct Callable<FieldSet<T, M>> {
  using V = std::remove_cvref_t<decltype(std::declval<T*>()->*M)>;
  using Ret = void;
  using Params = std::tuple<T*, const V&>;
};
}  // namespace detail

// The registration chain of one class: static members, methods, properties, fields and constructors.
// Members given as template arguments (`method<&T::Hit>("Hit")`) or as captureless lambdas are called
// without any per-call lookup; member pointers passed as values work the same, a little slower.
template <class T>
class Class {
 public:
  Class(State& s, detail::ClassInfo& info) : m_s(s), m_info(info) {}

  // A static member, called with ".": `Class.Name(args)`.
  template <class F>
  Class& function(std::string_view name, F f) {
    return function(name, std::move(f), Defaults<>{});
  }
  template <class F, class... D>
  Class& function(std::string_view name, F f, Defaults<D...> d) {
    add<false>(m_info.table, name, std::move(f), std::move(d.values));
    return *this;
  }
  template <auto F, class... D>
  Class& function(std::string_view name, Defaults<D...> d = {}) {
    return function(name, detail::Fixed<F>{}, std::move(d));
  }

  // A method, called with ":": `obj:Name(args)`; f is a member function or takes T* / T& first.
  template <class F>
  Class& method(std::string_view name, F f) {
    return method(name, std::move(f), Defaults<>{});
  }
  template <class F, class... D>
  Class& method(std::string_view name, F f, Defaults<D...> d) {
    add<true>(m_info.methods, name, std::move(f), std::move(d.values));
    return *this;
  }
  template <auto F, class... D>
  Class& method(std::string_view name, Defaults<D...> d = {}) {
    return method(name, detail::Fixed<F>{}, std::move(d));
  }

  // A read-only property (assigning it raises a script error).
  template <class G>
  Class& property(std::string_view name, G getter) {
    accessor<true>(m_info.methods, name, 1, std::move(getter));
    return *this;
  }
  // A read-write property.
  template <class G, class S>
  Class& property(std::string_view name, G getter, S setter) {
    accessor<true>(m_info.methods, name, 1, std::move(getter));
    accessor<true>(m_info.methods, name, 2, std::move(setter));
    return *this;
  }
  template <auto G>
  Class& property(std::string_view name) {
    return property(name, detail::Fixed<G>{});
  }
  template <auto G, auto S>
  Class& property(std::string_view name) {
    return property(name, detail::Fixed<G>{}, detail::Fixed<S>{});
  }
  // A read-write data member: `field<&T::m_x>("m_x")`.
  template <auto M>
  Class& field(std::string_view name) {
    return property(name, detail::FieldGet<T, M>{}, detail::FieldSet<T, M>{});
  }
  // A read-only data member.
  template <auto M>
  Class& fieldReadOnly(std::string_view name) {
    return property(name, detail::FieldGet<T, M>{});
  }
  template <class M, class U>
  Class& field(std::string_view name, M U::*member) {
    return property(
        name, [member](T* t) -> const M& { return t->*member; },
        [member](T* t, const M& v) { t->*member = v; });
  }
  template <class M, class U>
  Class& fieldReadOnly(std::string_view name, M U::*member) {
    return property(name, [member](T* t) -> const M& { return t->*member; });
  }
  // A static property read with ".": read-only with a getter alone.
  template <class G>
  Class& staticProperty(std::string_view name, G getter) {
    accessor<false>(m_info.statics, name, 1, std::move(getter));
    return *this;
  }
  template <class G, class S>
  Class& staticProperty(std::string_view name, G getter, S setter) {
    accessor<false>(m_info.statics, name, 1, std::move(getter));
    accessor<false>(m_info.statics, name, 2, std::move(setter));
    return *this;
  }
  template <auto G>
  Class& staticProperty(std::string_view name) {
    return staticProperty(name, detail::Fixed<G>{});
  }
  template <auto G, auto S>
  Class& staticProperty(std::string_view name) {
    return staticProperty(name, detail::Fixed<G>{}, detail::Fixed<S>{});
  }
  // A read-only static value.
  template <class V>
  Class& constant(std::string_view name, V value) {
    return staticProperty(name, [value]() { return value; });
  }
  // "New" with these argument types: the object is owned by Lua and freed by its collector.
  template <class... A>
  Class& constructor() {
    static_assert(!std::is_base_of_v<Object, T>, "engine objects are made by factory functions");
    return function("New", [](A... a) { return std::make_unique<T>(std::forward<A>(a)...); });
  }
  // A raw lua_CFunction as a static member (still guarded against exceptions and stack imbalance).
  Class& rawFunction(std::string_view name, lua_CFunction fn) {
    lua_State* L = m_s.L();
    detail::pushRef(L, m_info.table);
    m_s.registry().addRawFunction(L, lua_gettop(L), name, m_info.name + "." + std::string(name), fn);
    lua_pop(L, 1);
    return *this;
  }
  const detail::ClassInfo& info() const { return m_info; }

 private:
  template <bool Self, class F, class Defs>
  void add(int tableRef, std::string_view name, F f, Defs defs) {
    lua_State* L = m_s.L();
    detail::pushRef(L, tableRef);
    detail::addFunction<Self>(m_s, lua_gettop(L), name, m_info.name + "." + std::string(name), std::move(f),
                              std::move(defs));
    lua_pop(L, 1);
  }
  // Getter (slot 1) or setter (slot 2) of a property record; run by __index / __newindex, so errors are
  // reported at the script line one level further up.
  template <bool Self, class F>
  void accessor(int tableRef, std::string_view name, int slot, F f) {
    lua_State* L = m_s.L();
    detail::pushRef(L, tableRef);
    detail::Registry::pushPropertyRecord(L, -1, name);
    detail::addFunction<Self>(m_s, lua_gettop(L), name, m_info.name + "." + std::string(name), std::move(f),
                              std::tuple<>{}, 2, slot);
    lua_pop(L, 2);
  }
  State& m_s;
  detail::ClassInfo& m_info;
};

// Starts the registration of class T under a global name ("A.B" nests it); Base is its registered base.
template <class T, class Base = void>
Class<T> beginClass(State& s, std::string_view name) {
  const void* baseKey = nullptr;
  if constexpr (!std::is_void_v<Base>) {
    static_assert(std::is_base_of_v<Base, T>);
    baseKey = typeKey<Base>();
  }
  detail::ClassInfo& info = s.registry().addClass(name, typeKey<T>(), baseKey);
  if constexpr (!std::is_void_v<Base>)
    info.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
  if constexpr (std::is_base_of_v<Object, T>) {
    info.engineType = T::staticType();
    info.fromObject = [](Object* o) -> void* { return static_cast<T*>(o); };
    s.registry().indexEngineType(info);
  } else {
    info.deleteOwned = [](void* p) { std::default_delete<T>()(static_cast<T*>(p)); };
  }
  return Class<T>(s, info);
}

// The registration of an enumeration: a table of named values plus "IntToEnum".
template <class E>
class Enum {
 public:
  Enum(State& s, detail::EnumInfo& info) : m_s(s), m_info(info) {}
  // Adds a named value.
  Enum& value(std::string_view name, E v) {
    m_s.registry().addEnumValue(m_info, name, int64_t(v));
    return *this;
  }

 private:
  State& m_s;
  detail::EnumInfo& m_info;
};

// Starts the registration of enumeration E under a global name.
template <class E>
Enum<E> beginEnum(State& s, std::string_view name) {
  static_assert(std::is_enum_v<E>);
  return Enum<E>(s, s.registry().addEnum(name, typeKey<E>()));
}

// Registers a global function.
template <class F>
void function(State& s, std::string_view name, F f) {
  lua_State* L = s.L();
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  detail::addFunction<false>(s, lua_gettop(L), name, std::string(name), std::move(f), std::tuple<>{});
  lua_pop(L, 1);
}

namespace detail {
template <class Sig>
struct KindOps;
template <class R, class... A>
struct KindOps<R(A...)> {
  using Fn = std::function<R(A...)>;
  static R invoke(Fn* f, A... a) {
    if (!*f) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R();
    }
    return (*f)(std::forward<A>(a)...);
  }
};
// A new callback handle of one kind, on its way to a script.
template <class Fn>
struct KindHandle {
  const ClassInfo* cls;
  std::unique_ptr<Fn> fn;
};
}  // namespace detail

template <class Fn>
struct Stack<detail::KindHandle<Fn>> {
  static void push(State& s, lua_State* L, detail::KindHandle<Fn> k) {
    s.registry().pushHandle(L, *k.cls, k.fn.get(), {}, {}, true);
    k.fn.release();
  }
};

// Registers a named callback kind: a class of callback handles holding std::function<Sig>, and a global
// converter function of the same name, `Name(fn [, self])`, that turns a Lua function into one (with self,
// the function is called method-style with self first). Scripts can call a handle too: `cb(args)`.
template <class Sig>
void callbackKind(State& s, std::string_view name) {
  using Fn = std::function<Sig>;
  detail::ClassInfo& info = s.registry().addClass(name, typeKey<Fn>(), nullptr);
  info.deleteOwned = [](void* p) { std::default_delete<Fn>()(static_cast<Fn*>(p)); };
  Class<Fn>(s, info).method("Invoke", &detail::KindOps<Sig>::invoke);
  s.registry().setCallFromMethod(info, "Invoke");
  const detail::ClassInfo* cls = &info;
  function(s, name, [cls](const LuaRef& fn, std::optional<LuaRef> self) {
    if (fn.type() != LUA_TFUNCTION) throw detail::InvalidArguments();
    State& st = *fn.state();
    lua_State* L = st.L();
    fn.push(L);
    if (self)
      self->push(L);
    else
      lua_pushnil(L);
    const int top = lua_gettop(L);
    auto made = std::make_unique<Fn>(detail::CallbackOf<Sig>::make(st, L, top - 1, top));
    lua_pop(L, 2);
    return detail::KindHandle<Fn>{cls, std::move(made)};
  });
}

namespace detail {
// Lua closures that give list handles integer indexing and ipairs / pairs (see Registry.cpp).
void makeListMetatable(State& s, ClassInfo& info);

struct IndexError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class T>
std::vector<T>& listOf(lua_State* L) {
  Handle* h = toHandle(L, 1);
  if (!h || h->cls->key != typeKey<std::vector<T>>()) throw InvalidArguments();
  checkAlive(h);
  return *static_cast<std::vector<T>*>(h->ptr);
}

template <class T>
int listLen(lua_State* L) {
  lua_pushnumber(L, lua_Number(listOf<T>(L).size()));
  return 1;
}

template <class T>
size_t listIndex(const std::vector<T>& v, int i, const std::string& name, bool append) {
  if (i < 1 || size_t(i) > v.size() + (append ? 1 : 0))
    throw IndexError(formatMessage(msg::kIndexOutOfRange, i, int(v.size()), name.c_str()));
  return size_t(i - 1);
}
}  // namespace detail

// Registers the list handle class of element type T: `#list`, `list[i]` (1-based, read and write; writing
// at #list + 1 appends), ipairs / pairs, Count, Add, Clear, ToTable. Host code hands lists over as List<T>.
template <class T>
Class<std::vector<T>> beginList(State& s, std::string_view name) {
  using V = std::vector<T>;
  detail::ClassInfo& info = s.registry().addClass(name, typeKey<V>(), nullptr);
  info.deleteOwned = [](void* p) { std::default_delete<V>()(static_cast<V*>(p)); };
  Class<V> c(s, info);
  const std::string* cname = &info.name;
  c.property("Count", [](V* v) { return double(v->size()); })
      .method("Add", [](V* v, T x) { v->push_back(std::move(x)); })
      .method("Clear", [](V* v) { v->clear(); })
      .method("ToTable", [](V* v) -> const V& { return *v; })
      .method("Get", [cname](V* v, int i) -> T { return (*v)[detail::listIndex(*v, i, *cname, false)]; })
      .method("Set", [cname](V* v, int i, T x) {
        size_t k = detail::listIndex(*v, i, *cname, true);
        if (k == v->size())
          v->push_back(std::move(x));
        else
          (*v)[k] = std::move(x);
      });
  lua_State* L = s.L();
  detail::pushRef(L, info.metatable);
  s.registry().addRawFunction(L, lua_gettop(L), "__len", info.name + ".__len", &detail::listLen<T>);
  lua_pop(L, 1);
  detail::makeListMetatable(s, info);
  return c;
}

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

namespace detail {
template <class L>
struct EventArgs;
template <class... A>
struct EventArgs<std::function<void(A...)>> {
  using Callback = LuaCallback<void, A...>;
  using Sig = void(A...);
};
}  // namespace detail

// Registers an event list class E (shaped like binding::Event): scripts call AddListener(fn [, self]),
// RemoveListener(fn [, self]), RemoveAllListeners() and Invoke(args).
template <class E>
Class<E> beginEvent(State& s, std::string_view name) {
  using Listener = typename E::Listener;
  using Args = detail::EventArgs<Listener>;
  Class<E> c = beginClass<E>(s, name);
  c.method("AddListener",
           [](E* e, const LuaRef& fn, std::optional<LuaRef> self) {
             if (fn.type() != LUA_TFUNCTION) throw detail::InvalidArguments();
             State& st = *fn.state();
             lua_State* L = st.L();
             fn.push(L);
             if (self)
               self->push(L);
             else
               lua_pushnil(L);
             const int top = lua_gettop(L);
             Listener l = detail::CallbackOf<typename Args::Sig>::make(st, L, top - 1, top);
             lua_pop(L, 2);
             e->AddListener(std::move(l));
           })
      .method("RemoveListener",
              [](E* e, const LuaRef& fn, std::optional<LuaRef> self) {
                State& st = *fn.state();
                lua_State* L = st.L();
                e->RemoveListenersIf([&](const Listener& l) {
                  auto* cb = l.template target<typename Args::Callback>();
                  if (!cb) return false;
                  fn.push(L);
                  detail::pushRef(L, cb->fn->ref);
                  bool same = lua_rawequal(L, -1, -2);
                  lua_pop(L, 2);
                  if (!same) return false;
                  if (!cb->self) return !self || self->type() == LUA_TNIL;
                  if (!self) return false;
                  self->push(L);
                  detail::pushRef(L, cb->self->ref);
                  same = lua_rawequal(L, -1, -2);
                  lua_pop(L, 2);
                  return same;
                });
              })
      .method("RemoveAllListeners", [](E* e) { e->RemoveAllListeners(); })
      .method("Invoke", &E::Invoke);
  return c;
}

}  // namespace korva::binding
