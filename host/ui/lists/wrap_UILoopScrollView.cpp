// UILoopScrollView for scripts: Init with one to three callbacks, the layout and update calls and the hooks
// of the subclasses (its fields and Scroll_Direction: UILoopScrollView::describe).
#include "host/ui/lists/wrap_UILoopScrollView.h"

#include <optional>

#include "binding/Class.h"
#include "host/ui/lists/UILoopScrollView.h"

namespace korva::host {

namespace {
// The drag hooks take the event data the event system hands them; a script may pass anything, or nothing.
using Any = std::optional<binding::Value>;
template <void (UILoopScrollView::*Hook)(PointerEventData&)>
void dragHook(UILoopScrollView* v, Any) {
  PointerEventData e;
  (v->*Hook)(e);
}
}  // namespace

void wrap_UILoopScrollView(binding::State& s) {
  using V = UILoopScrollView;
  using Cell = V::CellCallBack;
  binding::beginClass<V, Behaviour>(s, "UILoopScrollView")
      .method("Init", [](V* v, Cell callBack) { v->Init(std::move(callBack)); })
      .method("Init",
              [](V* v, Cell callBack, Cell onClick) { v->Init(std::move(callBack), std::move(onClick)); })
      .method("Init",
              [](V* v, Cell callBack, Cell onClick, V::ButtonCallBack onButton) {
                v->Init(std::move(callBack), std::move(onClick), std::move(onButton));
              })
      .method("UpdateList", [](V* v) { v->UpdateList(); })
      .method<&V::UpdateCell>("UpdateCell")
      .method("ShowList", [](V* v, int num) { v->ShowList(num); })
      .method("ShowList", [](V* v, std::string numStr) { v->ShowList(std::string_view(numStr)); })
      .method<&V::UpdateSize>("UpdateSize")
      .method("DisposeAll", [](V* v) { v->DisposeAll(); })
      .method("OnClickCell", [](V* v, GameObject* cell) { v->OnClickCell(cell); })
      .method("OnClickExpand", [](V* v, int index) { v->OnClickExpand(index); })
      .method("SetToPageIndex", [](V* v, int index) { v->SetToPageIndex(index); })
      .method("OnBeginDrag", &dragHook<&V::OnBeginDrag>)
      .method("OnDrag", &dragHook<&V::OnDrag>)
      .method("OnEndDrag", &dragHook<&V::OnEndDrag>)
      .function("SetActive", [](GameObject* obj, bool isActive) { V::SetActive(obj, isActive); });
}

}  // namespace korva::host
