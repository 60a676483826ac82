// The scrollbar for scripts: its handle, direction, value, size, steps and onValueChanged event list.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Scrollbar.h"

namespace korva::binding {

// Registers the direction enumeration, the event type and then Scrollbar on top of Selectable.
// Assigning value goes through setValue, and SetValueWithoutNotify is the way to move the bar
// without calling the listeners.
void wrap_Scrollbar(State& s) {
  beginEnum<Scrollbar::Direction>(s, "Scrollbar.Direction")
      .value("LeftToRight", Scrollbar::Direction::LeftToRight)
      .value("RightToLeft", Scrollbar::Direction::RightToLeft)
      .value("BottomToTop", Scrollbar::Direction::BottomToTop)
      .value("TopToBottom", Scrollbar::Direction::TopToBottom);
  beginEvent<Scrollbar::ScrollEvent>(s, "Scrollbar.ScrollEvent");
  beginClass<Scrollbar, Selectable>(s, "Scrollbar")
      .property<&Scrollbar::handleRect, &Scrollbar::setHandleRect>("handleRect")
      .property<&Scrollbar::direction, &Scrollbar::setDirection>("direction")
      .property<&Scrollbar::value, &Scrollbar::setValue>("value")
      .method<&Scrollbar::SetValueWithoutNotify>("SetValueWithoutNotify")
      .property<&Scrollbar::size, &Scrollbar::setSize>("size")
      .property<&Scrollbar::numberOfSteps, &Scrollbar::setNumberOfSteps>("numberOfSteps")
      .property("onValueChanged", [](Scrollbar* b) {
        // Lends the scrollbar's own event list by address, paired with the scrollbar it lives on;
        // a copy would take listeners that the bar never calls.
        return Borrowed<Scrollbar::ScrollEvent>{&b->onValueChanged(), b};
      });
}

}  // namespace korva::binding
