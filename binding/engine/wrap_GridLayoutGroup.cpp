// GridLayoutGroup for scripts (cells, corner, axis, constraint: GridLayoutGroup::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/LayoutGroup.h"

namespace korva::binding {

void wrap_GridLayoutGroup(State& s) {
  beginClass<GridLayoutGroup, LayoutGroup>(s, "GridLayoutGroup");
}

}  // namespace korva::binding
