// Selectable for scripts: state colours, sprites and objects (interactable, target graphic, transition and
// the enumerations: Selectable::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"

namespace korva::binding {

void wrap_Selectable(State& s) {
  using S = Selectable;
  beginClass<S, Behaviour>(s, "Selectable")
      .method<&S::GetStateColor>("GetStateColor")
      .method<&S::SetStateColor>("SetStateColor")
      .method<&S::GetStateSprite>("GetStateSprite")
      .method<&S::SetStateSprite>("SetStateSprite")
      .method<&S::GetStateObject>("GetStateObject")
      .method<&S::SetStateObject>("SetStateObject")
      .method<&S::IsSelected>("IsSelected")
      .method<&S::IsInteractable>("IsInteractable");
}

}  // namespace korva::binding
