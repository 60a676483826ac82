// ExpandLoopScrollView for scripts: its own Init forms (callbacks of header, cell, group and cell
// numbers), ShowList of "|"-separated counts and the toggles (its fields: ExpandLoopScrollView::describe).
#include "host/ui/lists/wrap_ExpandLoopScrollView.h"

#include "binding/Class.h"
#include "host/ui/lists/ExpandLoopScrollView.h"

namespace korva::host {

void wrap_ExpandLoopScrollView(binding::State& s) {
  using V = ExpandLoopScrollView;
  using Cb = V::ExpandCallBack;
  binding::beginClass<V, UILoopScrollView>(s, "ExpandLoopScrollView")
      .method("Init", [](V* v, Cb callBack) { v->Init(std::move(callBack)); })
      .method("Init", [](V* v, Cb callBack, Cb onClick) { v->Init(std::move(callBack), std::move(onClick)); })
      .method("Init",
              [](V* v, Cb callBack, Cb onClick, V::ButtonCallBack onButton) {
                v->Init(std::move(callBack), std::move(onClick), std::move(onButton));
              })
      .method("ShowList", [](V* v, std::string numStr) { v->ShowList(std::string_view(numStr)); })
      .method("ShowList", [](V* v, int num) { v->ShowList(num); })
      .method("OnClickCell", [](V* v, GameObject* cell) { v->OnClickCell(cell); })
      .method("OnClickExpand", [](V* v, int index) { v->OnClickExpand(index); })
      .method("OnClickExpand", [](V* v, GameObject* header) { v->OnClickExpand(header); });
}

}  // namespace korva::host
