// Text for scripts (string, font, layout settings and the text enumerations: Text::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/Font.h"
#include "engine/ui/Text.h"

namespace korva::binding {

void wrap_Text(State& s) {
  beginClass<Text, Graphic>(s, "Text");
}

}  // namespace korva::binding
