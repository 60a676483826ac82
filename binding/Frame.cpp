// The per-frame driver and the scripts' waits on engine routines.
#include "binding/Frame.h"

#include <unordered_map>

#include "binding/Class.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace korva::binding {

namespace {

// Marks a yield as one of ours: [marker, kind, amount]. Scripts cannot forge a light userdata.
const char kWaitMarker = 0;

// The kind travels through Lua as the second yielded value and the amount as the third. Kinds that
// need no amount yield 0.
enum WaitKind { kNextFrame, kFrames, kSeconds, kRealSeconds, kFixedUpdate, kEndOfFrame };

// Frame counts are truncated, so an amount of 2.9 waits 2 frames. Seconds keep their fraction. A
// kind without a case waits for the next frame.
Wait waitOf(int kind, double amount) {
  switch (kind) {
    case kFrames:
      return Wait::frames(int(amount));
    case kSeconds:
      return Wait::seconds(amount);
    case kRealSeconds:
      return Wait::realSeconds(amount);
    case kFixedUpdate:
      return Wait::fixedUpdate();
    case kEndOfFrame:
      return Wait::endOfFrame();
    default:
      return Wait::nextFrame();
  }
}

// Coroutines started by scripts, by thread, so coroutine.stop can find their routine.
struct Waits {
  Ref<Behaviour> owner;
  // Tells "no owner was named" from "the owner is gone", since the reference is null in both
  // cases.
  bool ownerGiven = false;
  std::unordered_map<const void*, RoutineHandle> running;
};

Waits* waitsOf(State& s) {
  return static_cast<Waits*>(s.registry().waits.get());
}

// One step of a script coroutine: resumes it and turns what it yielded into the next wait.
struct CoroutineStep {
  // The registry reference held here keeps the Lua thread from being collected while the routine
  // still has to resume it.
  std::shared_ptr<detail::RefHolder> thread;
  lua_State* co;
  int firstArgs;

  bool operator()(Wait& next) {
    // The link outlives the state. Once the state is gone, co must not be touched, so the routine
    // just ends.
    State* s = thread->link->state;
    if (!s) return false;
    // Only the first resume passes the script's arguments. Later ones pass none, so a wait call
    // returns nothing to the script.
    const int nargs = firstArgs;
    firstArgs = 0;
    const int status = lua_resume(co, nargs);
    if (status == LUA_YIELD) {
      // Any other yield, such as a plain coroutine.yield(), resumes on the next frame.
      if (lua_gettop(co) >= 1 && lua_touserdata(co, 1) == &kWaitMarker)
        next = waitOf(int(lua_tointeger(co, 2)), lua_tonumber(co, 3));
      else
        next = Wait::nextFrame();
      lua_settop(co, 0);
      return true;
    }
    if (status != 0) {
      lua_State* L = s->L();
      const char* m = lua_tostring(co, -1);
      // Copied into a std::string here because m points into a value on the coroutine's stack,
      // which is cleared below.
      std::string message =
          detail::formatMessage(msg::kCoroutineError, m ? m : "(error object is not a string)");
      // The failed coroutine still has its call frames, so the trace is read from co but pushed on
      // the state's own stack.
      luaL_traceback(L, co, nullptr, 0);
      std::string traceback = scriptTraceback(lua_tostring(L, -1));
      lua_pop(L, 1);
      Log::error(message, traceback);
    }
    lua_settop(co, 0);
    if (Waits* w = waitsOf(*s)) w->running.erase(co);
    return false;
  }
};

// Arguments are checked by the callers before this runs. lua_pushthread returns 1 on the main
// thread, which cannot yield.
int yieldWait(lua_State* L, int kind, double amount, const char* name) {
  if (lua_pushthread(L)) return luaL_error(L, "%s must be called inside a coroutine", name);
  // Drops the pushed thread and the script's arguments, so the step finds the marker at index 1.
  lua_settop(L, 0);
  lua_pushlightuserdata(L, const_cast<char*>(&kWaitMarker));
  lua_pushinteger(L, kind);
  lua_pushnumber(L, amount);
  return lua_yield(L, 3);
}

int waitSeconds(lua_State* L) {
  return yieldWait(L, kSeconds, luaL_checknumber(L, 1), "coroutine.wait");
}
int waitRealSeconds(lua_State* L) {
  return yieldWait(L, kRealSeconds, luaL_checknumber(L, 1), "coroutine.waitforrealseconds");
}
int waitFrames(lua_State* L) {
  return yieldWait(L, kFrames, luaL_optnumber(L, 1, 1), "coroutine.step");
}
int waitFixed(lua_State* L) {
  return yieldWait(L, kFixedUpdate, 0, "coroutine.waitforfixedupdate");
}
int waitEnd(lua_State* L) {
  return yieldWait(L, kEndOfFrame, 0, "coroutine.waitforendofframe");
}

// coroutine.start(f, ...): runs f as a coroutine now, up to its first wait; returns the coroutine.
int startCoroutine(lua_State* L) {
  if (detail::entryGuardTripped()) detail::enterGuarded(L);  // f runs now, nested in this call
  luaL_checktype(L, 1, LUA_TFUNCTION);
  // For start(f, 1, 2) the top is 3 and nargs is 2. The new thread goes to index 1, then all three
  // values move to it, leaving only the thread on L.
  const int nargs = lua_gettop(L) - 1;
  lua_State* co = lua_newthread(L);
  lua_insert(L, 1);
  lua_xmove(L, co, nargs + 1);  // the function and its arguments
  int n = detail::catchExcept(L, "coroutine.start", 1, [&] {
    State& s = State::from(L);
    Waits* w = waitsOf(s);
    // popRef consumes the copy, while the original stays at index 1 as the result.
    lua_pushvalue(L, 1);
    auto ref = std::make_shared<detail::RefHolder>(s.link(), detail::popRef(L));
    Routine routine = routineFromSteps(CoroutineStep{std::move(ref), co, nargs});
    RoutineHandle handle;
    // Without a named owner the scheduler runs the routine by itself. With one, the behaviour runs
    // it, provided it still exists.
    if (!w->ownerGiven) {
      handle = RoutineScheduler::start(nullptr, std::move(routine));
    } else if (Behaviour* owner = w->owner.get()) {
      handle = owner->StartCoroutine(std::move(routine));
    } else {
      Log::error("Failed to start script coroutine: its behaviour has been destroyed");
    }
    // The first step has already run inside the start call. A coroutine that ended there erased
    // its entry before one existed, so recording it now would leave a stale entry.
    if (handle.running()) w->running[co] = handle;
    return 0;
  });
  if (n < 0) return lua_error(L);
  lua_settop(L, 1);
  return 1;
}

// coroutine.stop(co): stops a coroutine started by coroutine.start (it is not resumed again).
int stopCoroutine(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTHREAD);
  lua_State* co = lua_tothread(L, 1);
  int n = detail::catchExcept(L, "coroutine.stop", 1, [&] {
    Waits* w = waitsOf(State::from(L));
    auto it = w->running.find(co);
    // A coroutine that has finished, or was not started through coroutine.start, has no entry, and
    // stopping it does nothing.
    if (it != w->running.end()) {
      // Copied out first, since erasing the entry destroys the map's handle.
      RoutineHandle h = it->second;
      w->running.erase(it);
      RoutineScheduler::stop(h);
    }
    return 0;
  });
  if (n < 0) return lua_error(L);
  return 0;
}

}  // namespace

// Needs the global coroutine table to exist already. A second call replaces the record, so
// coroutine.stop no longer finds coroutines started before it.
void registerWaits(State& state, Behaviour* owner) {
  auto w = std::make_shared<Waits>();
  w->owner = Ref<Behaviour>(owner);
  w->ownerGiven = owner != nullptr;
  state.registry().waits = w;
  lua_State* L = state.L();
  lua_getglobal(L, "coroutine");
  const luaL_Reg fns[] = {{"start", &startCoroutine},     {"stop", &stopCoroutine},
                          {"wait", &waitSeconds},         {"waitforrealseconds", &waitRealSeconds},
                          {"step", &waitFrames},          {"waitforfixedupdate", &waitFixed},
                          {"waitforendofframe", &waitEnd}};
  for (const luaL_Reg& r : fns) {
    lua_pushcfunction(L, r.func);
    lua_setfield(L, -2, r.name);
  }
  lua_pop(L, 1);
}

// Held as binding::Callback: called every frame, without std::function's type-erased call.
struct FrameDriver::Events {
  Callback<void(double, double)> update;
  Callback<void(double, double)> lateUpdate;
  Callback<void(double)> fixedUpdate;
  std::shared_ptr<StateLink> link;
};

// Looks the event functions up once. Assigning a new Korva.OnUpdate later has no effect until
// attach runs again.
void FrameDriver::attach(State& state) {
  lua_State* L = state.L();
  lua_getglobal(L, "Korva");
  const int t = lua_gettop(L);
  if (!lua_istable(L, t)) {
    // Removes the value that is not a table, so the stack is balanced before the throw.
    lua_settop(L, t - 1);
    throw ScriptError(detail::formatMessage(msg::kBaseScript, std::string(kBaseScriptName).c_str(),
                                            "the frame events are missing (start the state first)"),
                      "");
  }
  auto events = std::make_shared<Events>();
  lua_getfield(L, t, "OnUpdate");
  events->update = Stack<Callback<void(double, double)>>::get(state, L, -1);
  lua_getfield(L, t, "OnLateUpdate");
  events->lateUpdate = Stack<Callback<void(double, double)>>::get(state, L, -1);
  lua_getfield(L, t, "OnFixedUpdate");
  events->fixedUpdate = Stack<Callback<void(double)>>::get(state, L, -1);
  lua_settop(L, t - 1);
  events->link = state.link();
  // Replaced only after every lookup succeeded, so a throw above leaves the previous events in
  // place.
  m_events = std::move(events);
}

namespace {
// A script error is logged and goes no further, so the engine's frame continues and the event is
// raised again next time.
template <class F, class... A>
void raise(const StateLink& link, const F& fn, A... args) {
  if (!fn) return;
  // Between frames no script code runs: work the memory accounting left pending is safe to do here.
  if (detail::entryGuardTripped() && link.state) [[unlikely]]
    link.state->settleMemory();
  try {
    fn(args...);
  } catch (const ScriptError& e) {
    Log::error(e.message(), e.traceback());
  }
}
}  // namespace

void FrameDriver::Update() {
  // Until attach has succeeded there are no events, and the driver does nothing.
  if (m_events) raise(*m_events->link, m_events->update, Time::deltaTime(), Time::unscaledDeltaTime());
}
void FrameDriver::LateUpdate() {
  if (m_events) raise(*m_events->link, m_events->lateUpdate, Time::deltaTime(), Time::unscaledDeltaTime());
}
void FrameDriver::FixedUpdate() {
  if (m_events) raise(*m_events->link, m_events->fixedUpdate, Time::fixedDeltaTime());
}

// Returns null when the component could not be added. If attach throws, the component stays on go
// without events.
FrameDriver* addFrameDriver(State& state, GameObject* go) {
  ComponentRegistry::add<FrameDriver>();
  auto* d = go->AddComponent<FrameDriver>();
  if (d) d->attach(state);
  return d;
}

}  // namespace korva::binding
