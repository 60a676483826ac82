// LayoutGroup for scripts: padding and dirty marking (child alignment: LayoutGroup::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/LayoutGroup.h"

namespace korva::binding {

void wrap_LayoutGroup(State& s) {
  beginClass<LayoutGroup, Behaviour>(s, "LayoutGroup")
      .method("SetPadding",
              [](LayoutGroup* g, int left, int right, int top, int bottom) {
                g->setPadding({left, right, top, bottom});
              })
      .method<&LayoutGroup::SetDirty>("SetDirty");
}

}  // namespace korva::binding
