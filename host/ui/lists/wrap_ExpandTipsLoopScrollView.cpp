// ExpandTipsLoopScrollView for scripts (its fields: ExpandTipsLoopScrollView::describe; Init, ShowList and
// OnClickCell are the base's, overridden).
#include "host/ui/lists/wrap_ExpandTipsLoopScrollView.h"

#include "binding/Class.h"
#include "host/ui/lists/ExpandTipsLoopScrollView.h"

namespace korva::host {

void wrap_ExpandTipsLoopScrollView(binding::State& s) {
  binding::beginClass<ExpandTipsLoopScrollView, UILoopScrollView>(s, "ExpandTipsLoopScrollView");
}

}  // namespace korva::host
