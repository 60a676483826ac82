#pragma once
// Declarative registration of host classes, enumerations, functions and callback kinds: the builders.
// Heavy templates: include only from wrap_*.cpp files (and tests).
//
//   binding::beginClass<GameObject, Object>(state, "GameObject")
//       .function("Find", &GameObject::Find)
//       .method("SetActive", &GameObject::SetActive)
//       .property("activeSelf", &GameObject::activeSelf);
//
// The value conversions themselves (`Stack<T>`) live in Stack.h, which this header includes.
#include <array>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/Callback.h"
#include "binding/Event.h"
#include "binding/Handle.h"
#include "engine/core/Describe.h"

namespace korva::binding {

// Trailing default arguments of a registered function: `.method("SetParent", &T::SetParent, Defaults{true})`.
template <class... D>
struct Defaults {
  std::tuple<D...> values;
  Defaults(D... d) : values(std::move(d)...) {}
};

namespace detail {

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

// The slow-path record of parameter P (see ParamSpec); `self` marks a method's object.
template <class P, bool self>
inline constexpr ParamSpec kParamSpec{&Stack<typename Arg<P>::Conv>::match,
                                      &scriptTypeName<typename Arg<P>::Conv>,
                                      IsOptional<typename Arg<P>::Conv>::value, self || Arg<P>::byPointer};

// A registered function: F is the callable, Defs its trailing defaults, Self whether argument 1 is the
// object and must not be nil, Chain whether the call returns that object (for chained calls such as
// tween:SetEase(e):SetLoops(2)) instead of the callable's result. Only the call itself is compiled per
// function; matching for overloads, messages and the API reference read the parameter records.
// Captureless callables need no storage: the glue reads no upvalue on the hot path.
template <class F, class Defs>
inline constexpr bool kStatelessCall =
    std::is_empty_v<F>&& std::is_default_constructible_v<F>&& std::tuple_size_v<Defs> == 0;

// The base of a function whose call needs its entry (its callable or defaults are stored there).
template <class Derived>
struct StoredEntry : FunctionEntry {
  int invoke(lua_State* L) final { return static_cast<Derived*>(this)->invokeStored(L); }
};

template <class F, class Defs, bool Self, bool Chain = false>
struct Function final
    : std::conditional_t<kStatelessCall<F, Defs>, DirectEntry, StoredEntry<Function<F, Defs, Self, Chain>>> {
  using C = Callable<F>;
  using Params = typename C::Params;
  using R = typename C::Ret;
  static constexpr int N = int(std::tuple_size_v<Params>);
  static constexpr int D = int(std::tuple_size_v<Defs>);
  static constexpr bool kStateless = kStatelessCall<F, Defs>;
  F f;
  Defs defaults;

  template <int I>
  using P = std::tuple_element_t<I, Params>;

  static constexpr auto kParams = []<int... I>(std::integer_sequence<int, I...>) {
    return std::array<ParamSpec, N>{kParamSpec < P<I>, Self && I == 0 > ...};
  }
  (std::make_integer_sequence<int, N>());

  static std::string resultName(lua_State* L) {
    if constexpr (Chain)
      return kParams[0].name(L);
    else
      return scriptTypeName<std::remove_cvref_t<R>>(L);
  }

  Function(F fn, Defs d) : f(std::move(fn)), defaults(std::move(d)) {
    static_assert(!Chain || N > 0, "a chained call needs the object as its first parameter");
    this->minArgs = N - D;
    this->maxArgs = N;
    this->params = kParams.data();
    this->paramCount = N;
    this->defaultCount = D;
    this->method = Self;
    if constexpr (Chain || !std::is_void_v<R>) this->result = &resultName;
    if constexpr (kStateless) this->direct = &enter;
  }

  static constexpr bool fusable() {
    if constexpr (D != 0)
      return false;
    else
      return []<int... I>(std::integer_sequence<int, I...>) {
        return (Fused<P<I>>::ok && ...);
      }
    (std::make_integer_sequence<int, N>());
  }

  // Calls fn with the converted arguments and pushes its results (or the object, for a chained call); s may
  // be null when the results need no state (numbers, booleans, strings).
  template <class Args, int... I>
  static int callWith(State* s, lua_State* L, F& fn, Args& args, std::integer_sequence<int, I...>) {
    if constexpr (Chain) {
      std::invoke(fn, Arg<P<I>>::pass(std::get<I>(args))...);
      lua_pushvalue(L, 1);
      return 1;
    } else if constexpr (std::is_void_v<R>) {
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

  // The call of an overload set's chosen candidate whose callable is stored (the arguments are known to
  // fit; fused arguments convert in the same pass as the call's).
  int invokeStored(lua_State* L) {
    if constexpr (fusable())
      return fused(L, f, this->state);
    else
      return invokeWith(*this->state, L, f, defaults);
  }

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

  static bool fits(lua_State* L) { return matchParams(L, kParams.data(), N, D, false) != 0; }

  static int enter(lua_State* L) {
    if constexpr (kStateless) {
      F fn{};
      Defs defs{};
      if constexpr (fusable())
        return fused(L, fn, nullptr);
      else
        return fits(L) ? invokeWith(stateOf(L), L, fn, defs) : -2;
    } else {
      auto* e = static_cast<Function*>(entryOf(L));
      if constexpr (fusable())
        return fused(L, e->f, e->state);
      else
        return fits(L) ? e->invokeStored(L) : -2;
    }
  }
};

// Registers f as `name` of `owner` in the table behind registry reference tableRef (LUA_NOREF: the
// globals), or with slot 1 or 2 as the getter or setter of the property record `name` there. Only the
// entry's construction is compiled per function; the rest is Registry::addEntry.
template <bool Self, bool Chain = false, class F, class Defs>
void addFunction(State& s, int tableRef, std::string_view owner, std::string_view name, F f, Defs defs,
                 int slot = 0) {
  using E = Function<F, Defs, Self, Chain>;
  s.registry().addEntry(tableRef, slot, owner, name, std::make_unique<E>(std::move(f), std::move(defs)),
                        &glue<E>);
}
}  // namespace detail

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

  // A method that returns its object, for chained calls (`tween:SetEase(e):SetLoops(2)`): the call hands
  // back the very handle it was made on, whatever the C++ function returns.
  template <auto F, class... D>
  Class& chain(std::string_view name, Defaults<D...> d = {}) {
    add<true, true>(m_info.methods, name, detail::Fixed<F>{}, std::move(d.values));
    return *this;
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
  template <bool Self, bool Chain = false, class F, class Defs>
  void add(int tableRef, std::string_view name, F f, Defs defs) {
    detail::addFunction<Self, Chain>(m_s, tableRef, m_info.name, name, std::move(f), std::move(defs));
  }
  // Getter (slot 1) or setter (slot 2) of a property record; run by __index / __newindex, so errors are
  // reported at the script line one level further up.
  template <bool Self, class F>
  void accessor(int tableRef, std::string_view name, int slot, F f) {
    detail::addFunction<Self>(m_s, tableRef, m_info.name, name, std::move(f), std::tuple<>{}, slot);
  }
  State& m_s;
  detail::ClassInfo& m_info;
};

// The script binding's reader of a class description (engine/core/Describe.h): each property becomes a
// property of the class (called with no per-call lookup, as `property<&T::x>` would be), each
// enumeration an enumeration table; prefab-only entries are skipped.
template <class T>
class ScriptReader {
 public:
  ScriptReader(State& s, Class<T>& c) : m_s(s), m_c(c) {}
  struct Entry {
    void prefab(std::string_view) const {}
  };
  template <auto G>
  Entry property(std::string_view name, Getter<G>) {
    if constexpr (std::is_member_object_pointer_v<decltype(G)>)
      m_c.template fieldReadOnly<G>(name);
    else
      m_c.template property<G>(name);
    return {};
  }
  template <auto G, auto S>
  Entry property(std::string_view name, Getter<G>, Setter<S>) {
    m_c.template property<G, S>(name);
    return {};
  }
  template <auto M>
  Entry property(std::string_view name, Member<M>) {
    m_c.template field<M>(name);
    return {};
  }
  template <class... A>
  void prefabField(std::string_view, A...) {}
  // An enumeration; registered with its first value.
  struct EnumReader {
    State& s;
    std::string_view name;
    detail::EnumInfo* info = nullptr;
    template <class E>
    EnumReader& value(std::string_view valueName, E v) {
      static_assert(std::is_enum_v<E>);
      if (!info) info = &s.registry().addEnum(name, typeKey<E>());
      s.registry().addEnumValue(*info, valueName, int64_t(v));
      return *this;
    }
  };
  EnumReader enumeration(std::string_view name) { return {m_s, name}; }

 private:
  State& m_s;
  Class<T>& m_c;
};

// Starts the registration of class T under a global name ("A.B" nests it); Base is its registered base.
// A class with a description (engine/core/Describe.h) gets its properties and enumerations from it; the
// chain then adds methods, static members and events.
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
  Class<T> c(s, info);
  if constexpr (hasOwnDescription<T>()) {
    ScriptReader<T> reader(s, c);
    T::describe(reader);
  }
  return c;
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

namespace detail {
// The glue entry of a callable lives in a userdata that the closure holds as its upvalue 1 (where glue
// looks for its entry), so the collector frees it with the closure.
template <class R, class... A>
void pushCallable(State& s, lua_State* L, const std::function<R(A...)>& fn) {
  auto call = [fn](A... a) -> R { return fn(std::forward<A>(a)...); };
  using E = Function<decltype(call), std::tuple<>, false>;
  E* e = new (lua_newuserdata(L, sizeof(E))) E(std::move(call), {});
  e->name = "callback";
  e->state = &s;
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, [](lua_State* L) {
    static_cast<E*>(lua_touserdata(L, 1))->~E();
    return 0;
  });
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, &glue<E>, 1);
}
}  // namespace detail

// True when a class of C++ type T is registered (for a class that more than one registration may offer).
template <class T>
bool isRegistered(State& s) {
  return s.registry().findClass(typeKey<T>()) != nullptr;
}

// Registers a global function.
template <class F>
void function(State& s, std::string_view name, F f) {
  detail::addFunction<false>(s, LUA_NOREF, {}, name, std::move(f), std::tuple<>{});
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
// Pushes a new callback handle of class cls holding the function at fnIdx (called with the value at selfIdx
// first when selfIdx is not 0).
template <class Sig>
void pushKindHandle(State& s, lua_State* L, const ClassInfo& cls, int fnIdx, int selfIdx) {
  using Fn = std::function<Sig>;
  auto made = std::make_unique<Fn>(CallbackOf<Sig>::make(s, L, fnIdx, selfIdx));
  s.registry().pushHandle(L, cls, made.get(), {}, {}, true);
  made.release();
}
using PushKindHandle = void (*)(State& s, lua_State* L, const ClassInfo& cls, int fnIdx, int selfIdx);
// Registers the global converter `name(fn [, self])` of a callback kind; one glue function serves every
// kind (Registry.cpp).
void addKindConverter(State& s, std::string_view name, const ClassInfo& cls, PushKindHandle push);
}  // namespace detail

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
  detail::addKindConverter(s, name, info, &detail::pushKindHandle<Sig>);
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
                  detail::pushRef(L, cb->fn);
                  bool same = lua_rawequal(L, -1, -2);
                  lua_pop(L, 2);
                  if (!same) return false;
                  if (cb->self == LUA_NOREF) return !self || self->type() == LUA_TNIL;
                  if (!self) return false;
                  self->push(L);
                  detail::pushRef(L, cb->self);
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
