// The slider for scripts: setting without notifying and its onValueChanged event list (range, value,
// direction, rects: Slider::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Slider.h"

namespace korva::binding {

void wrap_Slider(State& s) {
  beginEvent<Slider::SliderEvent>(s, "Slider.SliderEvent");
  beginClass<Slider, Selectable>(s, "Slider")
      .method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify")
      .property("onValueChanged", [](Slider* sl) {
        return Borrowed<Slider::SliderEvent>{&sl->onValueChanged(), sl};
      });
}

}  // namespace korva::binding
