// CanvasGroup for scripts (alpha, interactable, raycast blocking: CanvasGroup::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/CanvasGroup.h"

namespace korva::binding {

void wrap_CanvasGroup(State& s) {
  beginClass<CanvasGroup, Behaviour>(s, "CanvasGroup");
}

}  // namespace korva::binding
