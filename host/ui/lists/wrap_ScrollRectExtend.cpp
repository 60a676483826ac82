/*
 * Exposes the scroll rectangle's drag handlers, callback setters and arrival event to scripts. A
 * drag call passes through the drag template, which turns the script's optional pointer into the
 * reference the handler takes; the setters move the converted callback into the object.
 */
#include "host/ui/lists/wrap_ScrollRectExtend.h"

#include <functional>
#include <memory>

#include "binding/Class.h"
#include "host/ui/lists/ScrollRectExtend.h"

namespace korva::host {

namespace {
using SE = ScrollRectExtend;
// Scripts may call the drag handlers themselves, with the event data they were given or none.
template <void (SE::*Handler)(PointerEventData&)>
void drag(SE* r, PointerEventData* e) {
  // Used when the script passes no event: the handler then gets a default-constructed one, which
  // is discarded on return.
  PointerEventData none;
  (r->*Handler)(e ? *e : none);
}
}  // namespace

void wrap_ScrollRectExtend(binding::State& s) {
  using Callback = std::function<void()>;
  // m_bAutoMove, onAutoMoveEnd, effectLength, minMoveLength: ScrollRectExtend::describe.
  binding::beginClass<SE, ScrollRect>(s, "ScrollRectExtend")
      .method("OnBeginDrag", &drag<&SE::OnBeginDrag>)
      .method("OnDrag", &drag<&SE::OnDrag>)
      .method("OnEndDrag", &drag<&SE::OnEndDrag>)
      .method("SetDragBeginCallBack", [](SE* r, Callback cb) { r->SetDragBeginCallBack(std::move(cb)); })
      .method("SetDragCallBack", [](SE* r, Callback cb) { r->SetDragCallBack(std::move(cb)); })
      .method("SetDragEndCallBack", [](SE* r, Callback cb) { r->SetDragEndCallBack(std::move(cb)); });
  binding::beginEvent<SE::AutoMoveEndEvent>(s, "ScrollRectExtend.AutoMoveEndEvent").function("New", [] {
    return std::make_shared<SE::AutoMoveEndEvent>();
  });
}

}  // namespace korva::host
