// UILoopScrollView for scripts: Init with one to three callbacks, the layout and update calls, the hooks
// of the subclasses, and its fields.
#include "host/ui/lists/wrap_UILoopScrollView.h"

#include <optional>

#include "binding/Class.h"
#include "host/ui/lists/UILoopScrollView.h"

namespace korva::host {

void wrap_UILoopScrollView(binding::State& s) {
  using V = UILoopScrollView;
  using Cell = V::CellCallBack;
  using Any = std::optional<binding::Value>;
  binding::beginEnum<Scroll_Direction>(s, "Scroll_Direction")
      .value("Horizontal", Scroll_Direction::Horizontal)
      .value("Vertical", Scroll_Direction::Vertical);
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
      // The drag hooks take the event data the event system hands them; a script may pass anything.
      .method("OnBeginDrag",
              [](V* v, Any) {
                PointerEventData e;
                v->OnBeginDrag(e);
              })
      .method("OnDrag",
              [](V* v, Any) {
                PointerEventData e;
                v->OnDrag(e);
              })
      .method("OnEndDrag",
              [](V* v, Any) {
                PointerEventData e;
                v->OnEndDrag(e);
              })
      .function("SetActive", [](GameObject* obj, bool isActive) { V::SetActive(obj, isActive); })
      .property(
          "m_PointingFirstArrow", [](V* v) { return v->m_PointingFirstArrow.get(); },
          [](V* v, GameObject* go) { v->m_PointingFirstArrow = go; })
      .property(
          "m_PointingEndArrow", [](V* v) { return v->m_PointingEndArrow.get(); },
          [](V* v, GameObject* go) { v->m_PointingEndArrow = go; })
      .field<&V::m_Direction>("m_Direction")
      .field<&V::m_IsShowArrow>("m_IsShowArrow")
      .field<&V::m_Row>("m_Row")
      .field<&V::m_RowSpacing>("m_RowSpacing")
      .field<&V::m_ColSpacing>("m_ColSpacing")
      .property(
          "m_CellGameObject", [](V* v) { return v->m_CellGameObject.get(); },
          [](V* v, GameObject* go) { v->m_CellGameObject = go; });
}

}  // namespace korva::host
