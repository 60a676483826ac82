// Input for scripts: keys, mouse, touches and acceleration; the KeyCode and TouchPhase enumerations.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Input.h"

namespace korva::binding {

// Binds the engine's input queries to a script class made of static members, so scripts poll Input
// directly and never need an instance. State read without arguments, such as mousePosition, is a
// property, while GetKey and the other queries are functions to call.
void wrap_Input(State& s) {
  // Only multiTouchEnabled is given a setter next to its getter, so it is the one property here
  // bound for writing.
  beginClass<Input>(s, "Input")  // KeyCode and TouchPhase: Input::describe
      .function<&Input::GetKey>("GetKey")
      .function<&Input::GetKeyDown>("GetKeyDown")
      .function<&Input::GetKeyUp>("GetKeyUp")
      .staticProperty<&Input::anyKey>("anyKey")
      .staticProperty<&Input::anyKeyDown>("anyKeyDown")
      .staticProperty<&Input::inputString>("inputString")
      .function<&Input::GetMouseButton>("GetMouseButton")
      .function<&Input::GetMouseButtonDown>("GetMouseButtonDown")
      .function<&Input::GetMouseButtonUp>("GetMouseButtonUp")
      .staticProperty<&Input::mousePosition>("mousePosition")
      .staticProperty<&Input::mouseScrollDelta>("mouseScrollDelta")
      .staticProperty<&Input::touchCount>("touchCount")
      .function<&Input::GetTouch>("GetTouch")
      .staticProperty<&Input::multiTouchEnabled, &Input::setMultiTouchEnabled>("multiTouchEnabled")
      .staticProperty<&Input::acceleration>("acceleration");
}

}  // namespace korva::binding
