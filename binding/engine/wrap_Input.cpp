// Input for scripts: keys, mouse, touches and acceleration; the KeyCode and TouchPhase enumerations.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Input.h"

namespace korva::binding {

void wrap_Input(State& s) {
  Enum<KeyCode> keys = beginEnum<KeyCode>(s, "KeyCode");
  for (const KeyCodeName& k : keyCodeNames()) keys.value(k.name, k.code);
  beginEnum<TouchPhase>(s, "TouchPhase")
      .value("Began", TouchPhase::Began)
      .value("Moved", TouchPhase::Moved)
      .value("Stationary", TouchPhase::Stationary)
      .value("Ended", TouchPhase::Ended)
      .value("Canceled", TouchPhase::Canceled);
  beginClass<Input>(s, "Input")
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
