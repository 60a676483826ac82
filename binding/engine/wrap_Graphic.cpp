// Graphic for scripts: the dirty marks and raycast test (colour, material, raycast settings:
// Graphic::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace korva::binding {

void wrap_Graphic(State& s) {
  beginClass<Graphic, Behaviour>(s, "Graphic")
      .method<&Graphic::SetVerticesDirty>("SetVerticesDirty")
      .method<&Graphic::SetMaterialDirty>("SetMaterialDirty")
      .method<&Graphic::SetLayoutDirty>("SetLayoutDirty")
      .method<&Graphic::SetAllDirty>("SetAllDirty")
      .method<&Graphic::GetPixelAdjustedRect>("GetPixelAdjustedRect")
      .method<&Graphic::Raycast>("Raycast");
}

}  // namespace korva::binding
