// Touch for scripts: one touch as Input.GetTouch reports it.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Input.h"

namespace korva::binding {

void wrap_Touch(State& s) {
  beginClass<Touch>(s, "Touch")
      .field<&Touch::fingerId>("fingerId")
      .field<&Touch::position>("position")
      .field<&Touch::deltaPosition>("deltaPosition")
      .field<&Touch::phase>("phase")
      .field<&Touch::tapCount>("tapCount");
}

}  // namespace korva::binding
