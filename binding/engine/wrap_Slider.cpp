// The slider for scripts: its range, value, direction, rects and onValueChanged event list.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Slider.h"

namespace korva::binding {

// Registers the direction enumeration, the event type and then Slider on top of Selectable. The
// position can be set in two ways, as value in the range from minValue to maxValue or as
// normalizedValue: with a range of 0 to 10, value 5 is normalizedValue 0.5. SetValueWithoutNotify
// changes it without calling the listeners.
void wrap_Slider(State& s) {
  beginEnum<Slider::Direction>(s, "Slider.Direction")
      .value("LeftToRight", Slider::Direction::LeftToRight)
      .value("RightToLeft", Slider::Direction::RightToLeft)
      .value("BottomToTop", Slider::Direction::BottomToTop)
      .value("TopToBottom", Slider::Direction::TopToBottom);
  beginEvent<Slider::SliderEvent>(s, "Slider.SliderEvent");
  beginClass<Slider, Selectable>(s, "Slider")
      .property<&Slider::fillRect, &Slider::setFillRect>("fillRect")
      .property<&Slider::handleRect, &Slider::setHandleRect>("handleRect")
      .property<&Slider::direction, &Slider::setDirection>("direction")
      .property<&Slider::minValue, &Slider::setMinValue>("minValue")
      .property<&Slider::maxValue, &Slider::setMaxValue>("maxValue")
      .property<&Slider::wholeNumbers, &Slider::setWholeNumbers>("wholeNumbers")
      .property<&Slider::value, &Slider::setValue>("value")
      .method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify")
      .property<&Slider::normalizedValue, &Slider::setNormalizedValue>("normalizedValue")
      .property("onValueChanged", [](Slider* sl) {
        // Lends the slider's own event list with the slider beside it, so listeners are added to
        // the list the slider calls.
        return Borrowed<Slider::SliderEvent>{&sl->onValueChanged(), sl};
      });
}

}  // namespace korva::binding
