// FlipPageLoopScrollView for scripts: its page callback (its fields: FlipPageLoopScrollView::describe;
// ShowList, SetToPageIndex and the drag hooks are the base's, overridden).
#include "host/ui/lists/wrap_FlipPageLoopScrollView.h"

#include "binding/Class.h"
#include "host/ui/lists/FlipPageLoopScrollView.h"

namespace korva::host {

void wrap_FlipPageLoopScrollView(binding::State& s) {
  using V = FlipPageLoopScrollView;
  binding::beginClass<V, UILoopScrollView>(s, "FlipPageLoopScrollView")
      .method("SetPageCallBack",
              [](V* v, V::PageCallBack callBack) { v->SetPageCallBack(std::move(callBack)); });
}

}  // namespace korva::host
