#pragma once
// Host callbacks: a Lua function held by the host and called as a C++ callback, either as the target of a
// std::function (what engine APIs take) or directly as binding::Callback (for callbacks the host calls
// often), and the conversions of both from script values. Class.h includes this; include it where host
// code keeps a binding::Callback.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "binding/Stack.h"

namespace korva::binding {

namespace detail {

// The cold parts of a host callback's call, out of line so the fast path stays a few instructions around
// the Lua API calls (Callback.cpp).

// The link of empty callbacks: no state, so their calls take the checked path.
StateLink& emptyCallbackLink();
// Throws std::bad_function_call for an empty callback, ScriptError for one whose state has closed.
[[noreturn]] void throwStateClosed(const StateLink& link);
// Builds the ScriptError of a failed call from the error value on top of L, pops `pop` values, throws it.
[[noreturn]] void throwCallbackError(State& s, lua_State* L, int pop);
// Throws the ScriptError of a result at idx that is not the `expected` type.
[[noreturn]] void throwBadResult(lua_State* L, int idx, const char* expected);
// Pushes the message handler, the function and, for method-style calls, self onto the main thread, for
// a call made while another callback is running (the callback thread's handler is not at index 1 then).
// Returns the number of values pushed beyond the handler (1 or 2).
int pushNestedCall(StateLink& link, int fn, int self);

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
  throwBadResult(L, idx, expectedName<D>());
}

// The registry references a host callback holds: the function and, for method-style calls, its self.
struct CallbackRefs {
  std::shared_ptr<StateLink> link;
  int fn = LUA_NOREF;
  int self = LUA_NOREF;  // LUA_NOREF: a plain function call
  CallbackRefs(std::shared_ptr<StateLink> l, int f, int s) : link(std::move(l)), fn(f), self(s) {}
  ~CallbackRefs() {
    if (!link || !link->state) return;
    lua_State* L = link->state->L();
    luaL_unref(L, LUA_REGISTRYINDEX, fn);
    if (self != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, self);
  }
  CallbackRefs(const CallbackRefs&) = delete;
  CallbackRefs& operator=(const CallbackRefs&) = delete;
};

template <class... A>
inline constexpr bool kAllNumbers = ((std::is_arithmetic_v<std::remove_cvref_t<A>> &&
                                      !std::is_same_v<std::remove_cvref_t<A>, bool>)&&...);

// Pushes a callback's arguments onto L; each push adds exactly one value or throws having added none, so
// on a throw the `below` values already pushed for the call and the pushed arguments are popped.
template <class... A>
inline void pushCallbackArgs(State& s, lua_State* L, int below, A... args) {
  if constexpr (kAllNumbers<A...>) {
    (lua_pushnumber(L, static_cast<lua_Number>(args)), ...);
  } else {
    int pushed = below;
    try {
      ((Stack<std::remove_cvref_t<A>>::push(s, L, args), ++pushed), ...);
    } catch (...) {
      lua_pop(L, pushed);
      throw;
    }
  }
}

// A Lua function held by a registry reference (optionally with a self first) called as a host callback:
// what binding::Callback holds, and the target of the std::function a Lua function converts to.
// The common call (a plain function, no other callback running) runs on the state's callback thread,
// whose stack keeps the message handler at index 1: the function is pushed, the arguments, one lua_pcall,
// the result read and popped, with no allocation and no string work. It is inlined where the call is made
// (into std::function's invoker, or into the host code holding a binding::Callback). Anything else takes
// call(), out of line. The object carries copies of what the call reads, so the thread and the function's
// reference are one load away, not behind the shared record. Neither path reads the record or this object
// after lua_pcall, so a callback whose holder drops it while it runs is safe.
template <class R, class... A>
struct LuaCallback {
  std::shared_ptr<CallbackRefs> refs;      // owns the references; copies share it; null when empty
  StateLink* link = &emptyCallbackLink();  // kept alive by refs
  lua_State* thread = nullptr;             // link->callbackThread, fixed for the life of the state
  int fn = LUA_NOREF;
  int self = LUA_NOREF;

  LuaCallback() = default;
  explicit LuaCallback(std::shared_ptr<CallbackRefs> r)
      : refs(std::move(r)),
        link(refs->link.get()),
        thread(link->callbackThread),
        fn(refs->fn),
        self(refs->self) {}

  [[gnu::always_inline]] R operator()(A... args) const {
    const int fn = this->fn, self = this->self;
    lua_State* const L = thread;
    StateLink& link = *this->link;
    if (link.callbackDepth != 0 || self != LUA_NOREF || !link.state) [[unlikely]]
      return call(link, fn, self, args...);
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    pushCallbackArgs<A...>(*link.state, L, 1, args...);
    link.callbackDepth = 1;
    const int failed = lua_pcall(L, int(sizeof...(A)), std::is_void_v<R> ? 0 : 1, 1);
    link.callbackDepth = 0;
    if (failed) [[unlikely]]
      throwCallbackError(*link.state, L, 1);
    if constexpr (!std::is_void_v<R>) return popResult(*link.state, L, 1);
  }

 private:
  // Reads the result on top of L and pops `pop` values, also when the result does not fit R.
  static R popResult(State& s, lua_State* L, int pop) {
    if constexpr (kAllNumbers<R>) {
      using D = std::remove_cvref_t<R>;
      D out;
      const bool ok = Fused<D>::get(L, -1, out, true);
      if (ok) [[likely]] {
        lua_pop(L, pop);
        return out;
      }
    }
    struct Pop {
      lua_State* L;
      int n;
      ~Pop() { lua_pop(L, n); }
    } popper{L, pop};
    return callbackResult<R>(s, L, -1);
  }

  // Method-style calls, calls made while another callback runs (on the main thread, the handler pushed
  // below the function), calls into a closed state and calls of an empty callback.
  [[gnu::noinline]] static R call(StateLink& link, int fn, int self, A... args) {
    State* s = link.state;
    if (!s) [[unlikely]]
      throwStateClosed(link);
    const bool nested = link.callbackDepth > 0;
    lua_State* L;
    int n = int(sizeof...(A));
    int below;  // values under the arguments: the handler when nested, the function, self
    if (nested) {
      L = link.L;
      below = 1 + pushNestedCall(link, fn, self);
    } else {
      L = link.callbackThread;
      lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
      below = 1;
      if (self != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, self);
        ++below;
      }
    }
    if (self != LUA_NOREF) ++n;
    pushCallbackArgs<A...>(*s, L, below, args...);
    ++link.callbackDepth;
    const int failed = lua_pcall(L, n, std::is_void_v<R> ? 0 : 1, nested ? -n - 2 : 1);
    --link.callbackDepth;
    const int pop = nested ? 2 : 1;  // the result (or error) and, when nested, the handler
    if (failed) [[unlikely]]
      throwCallbackError(*s, L, pop);
    if constexpr (std::is_void_v<R>) {
      if (nested) lua_pop(L, 1);
    } else {
      return popResult(*s, L, pop);
    }
  }
};

template <class Sig>
struct CallbackOf;
template <class R, class... A>
struct CallbackOf<R(A...)> {
  using Fn = std::function<R(A...)>;
  static Fn make(State& s, lua_State* L, int fnIdx, int selfIdx) {
    return Fn(makeCall(s, L, fnIdx, selfIdx));
  }
  static LuaCallback<R, A...> makeCall(State& s, lua_State* L, int fnIdx, int selfIdx) {
    lua_pushvalue(L, fnIdx);
    int fn = popRef(L);
    int self = LUA_NOREF;
    if (selfIdx && !lua_isnoneornil(L, selfIdx)) {
      lua_pushvalue(L, selfIdx);
      self = popRef(L);
    }
    return LuaCallback<R, A...>(std::make_shared<CallbackRefs>(s.link(), fn, self));
  }
};

}  // namespace detail

// A script function the host keeps and calls directly, without std::function's type-erased call in
// between: for callbacks the host calls often (every frame, per item). A parameter of this type takes a
// Lua function, nil (empty) or a callback-kind handle of the same signature made from a Lua function;
// toFunction() gives the std::function an engine API wants. Calls behave as std::function ones: Lua
// errors throw ScriptError (message and traceback), a call after the state closed throws ScriptError, an
// empty callback throws std::bad_function_call.
template <class Sig>
class Callback;
template <class R, class... A>
class Callback<R(A...)> {
 public:
  Callback() = default;
  explicit Callback(detail::LuaCallback<R, A...> call) : m_call(std::move(call)) {}
  // True unless made from nil.
  explicit operator bool() const { return m_call.refs != nullptr; }
  // Calls the script function (protected); its result converted to R.
  [[gnu::always_inline]] R operator()(A... args) const { return m_call(args...); }
  // The same callback as a std::function (sharing the references; empty when this is). Prefer it to
  // constructing a std::function from the object: that would wrap it, and wrap an empty one as non-empty.
  std::function<R(A...)> toFunction() const {
    if (!m_call.refs) return {};
    return std::function<R(A...)>(m_call);
  }

 private:
  detail::LuaCallback<R, A...> m_call;
};

namespace detail {
// Pushes a host callback as a function scripts can call (defined in Class.h, which wrap files include).
template <class R, class... A>
void pushCallable(State& s, lua_State* L, const std::function<R(A...)>& fn);
}  // namespace detail

// Host callbacks: a Lua function (or a callback-kind handle of the same signature); nil is empty. Read
// back (a callback property's getter), one made from a plain Lua function gives that same function; any
// other (made in C++, or method-style with a self) gives a function that calls it.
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
  static void push(State& s, lua_State* L, const Fn& f) {
    if (!f) return lua_pushnil(L);
    const auto* call = f.template target<detail::LuaCallback<R, A...>>();
    if (call && call->self == LUA_NOREF && call->link->state == &s)
      return lua_rawgeti(L, LUA_REGISTRYINDEX, call->fn);
    detail::pushCallable<R, A...>(s, L, f);
  }
};

template <class R, class... A>
struct Stack<Callback<R(A...)>> {
  using Fn = std::function<R(A...)>;
  using Call = detail::LuaCallback<R, A...>;
  static int match(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t == LUA_TFUNCTION || t == LUA_TNIL) return 2;
    auto* h = detail::toHandle(L, i);
    return h && h->cls->key == typeKey<Fn>() && static_cast<Fn*>(h->ptr)->template target<Call>() ? 2 : 0;
  }
  static Callback<R(A...)> get(State& s, lua_State* L, int i) {
    if (lua_isnil(L, i)) return {};
    if (auto* h = detail::toHandle(L, i); h && h->cls->key == typeKey<Fn>())
      if (auto* call = static_cast<Fn*>(h->ptr)->template target<Call>()) return Callback<R(A...)>(*call);
    return Callback<R(A...)>(detail::CallbackOf<R(A...)>::makeCall(s, L, i, 0));
  }
};

}  // namespace korva::binding
