#include "host/ui/graphics/wrap_Tab.h"

#include "binding/Class.h"
#include "host/ui/graphics/Tab.h"

namespace korva::host {

void wrap_Tab(binding::State& s) {
  binding::beginClass<Tab, Toggle>(s, "Tab")
      .method("OnPointerClick",
              [](Tab* t, PointerEventData* e) {
                PointerEventData none;
                t->OnPointerClick(e ? *e : none);
              })
      .property<&Tab::TargetPage, &Tab::setTargetPage>("TargetPage")
      .property<&Tab::IsChangeActive, &Tab::setIsChangeActive>("IsChangeActive");
}

}  // namespace korva::host
