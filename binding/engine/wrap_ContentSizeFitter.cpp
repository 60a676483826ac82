// ContentSizeFitter for scripts (fit modes: ContentSizeFitter::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/LayoutGroup.h"

namespace korva::binding {

void wrap_ContentSizeFitter(State& s) {
  beginClass<ContentSizeFitter, Behaviour>(s, "ContentSizeFitter");
}

}  // namespace korva::binding
