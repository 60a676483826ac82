// ExpandTipsLoopScrollView for scripts: its fields (Init, ShowList and OnClickCell are the base's,
// overridden).
#include "host/ui/lists/wrap_ExpandTipsLoopScrollView.h"

#include "binding/Class.h"
#include "host/ui/lists/ExpandTipsLoopScrollView.h"

namespace korva::host {

void wrap_ExpandTipsLoopScrollView(binding::State& s) {
  using V = ExpandTipsLoopScrollView;
  binding::beginClass<V, UILoopScrollView>(s, "ExpandTipsLoopScrollView")
      .property(
          "m_ExpandTips", [](V* v) { return v->m_ExpandTips.get(); },
          [](V* v, GameObject* go) { v->m_ExpandTips = go; })
      .property(
          "m_Arrow", [](V* v) { return v->m_Arrow.get(); }, [](V* v, GameObject* go) { v->m_Arrow = go; })
      .field<&V::m_TipsSpacing>("m_TipsSpacing");
}

}  // namespace korva::host
