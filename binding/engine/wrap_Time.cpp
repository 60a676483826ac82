// Time for scripts: frame and fixed-step times, the time scale and the frame count.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Time.h"

namespace korva::binding {

// Registers Time for scripts as a set of static properties, read on the class itself and not on an
// instance. A property given one accessor can just be read; timeScale and fixedDeltaTime also name
// a setter, so scripts can assign those two, while the other nine report the engine's clock.
void wrap_Time(State& s) {
  beginClass<Time>(s, "Time")
      .staticProperty<&Time::deltaTime>("deltaTime")
      .staticProperty<&Time::unscaledDeltaTime>("unscaledDeltaTime")
      .staticProperty<&Time::timeScale, &Time::setTimeScale>("timeScale")
      .staticProperty<&Time::time>("time")
      .staticProperty<&Time::unscaledTime>("unscaledTime")
      .staticProperty<&Time::realtimeSinceStartup>("realtimeSinceStartup")
      .staticProperty<&Time::frameCount>("frameCount")
      .staticProperty<&Time::fixedDeltaTime, &Time::setFixedDeltaTime>("fixedDeltaTime")
      .staticProperty<&Time::fixedTime>("fixedTime")
      .staticProperty<&Time::maximumDeltaTime>("maximumDeltaTime")
      .staticProperty<&Time::inFixedTimeStep>("inFixedTimeStep");
}

}  // namespace korva::binding
