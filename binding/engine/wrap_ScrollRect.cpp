// ScrollRect for scripts: stopping and its value-changed event list (content, viewport, movement,
// positions and scrollbars: ScrollRect::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"

namespace korva::binding {

void wrap_ScrollRect(State& s) {
  using SR = ScrollRect;
  beginEvent<SR::ScrollEvent>(s, "ScrollRect.ScrollRectEvent");
  beginClass<SR, Behaviour>(s, "ScrollRect")
      .property("onValueChanged",
                [](SR* r) {
                  return Borrowed<SR::ScrollEvent>{&r->onValueChanged(), r};
                })
      .method<&SR::StopMovement>("StopMovement");
}

}  // namespace korva::binding
