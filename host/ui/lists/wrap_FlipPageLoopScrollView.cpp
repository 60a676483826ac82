// FlipPageLoopScrollView for scripts: the page choice, its page callback and its fields (ShowList and the
// drag hooks are the base's, overridden).
#include "host/ui/lists/wrap_FlipPageLoopScrollView.h"

#include "binding/Class.h"
#include "host/ui/lists/FlipPageLoopScrollView.h"

namespace korva::host {

void wrap_FlipPageLoopScrollView(binding::State& s) {
  using V = FlipPageLoopScrollView;
  binding::beginClass<V, UILoopScrollView>(s, "FlipPageLoopScrollView")
      .method("SetPageCallBack",
              [](V* v, V::PageCallBack callBack) { v->SetPageCallBack(std::move(callBack)); })
      .field<&V::m_OnePageCount>("m_OnePageCount")
      .field<&V::m_SlideSpeed>("m_SlideSpeed")
      .field<&V::m_IsMaxRange>("m_IsMaxRange")
      .field<&V::m_IsOpenNavIcon>("m_IsOpenNavIcon")
      .field<&V::m_IconSize>("m_IconSize")
      .field<&V::m_IconSpacing>("m_IconSpacing")
      .property(
          "m_SelectIcon", [](V* v) { return v->m_SelectIcon.get(); },
          [](V* v, Sprite* sprite) { v->m_SelectIcon = sprite; })
      .property(
          "m_NormalIcon", [](V* v) { return v->m_NormalIcon.get(); },
          [](V* v, Sprite* sprite) { v->m_NormalIcon = sprite; })
      .property(
          "m_ObjNavigation", [](V* v) { return v->m_ObjNavigation.get(); },
          [](V* v, Transform* t) { v->m_ObjNavigation = t; });
}

}  // namespace korva::host
