// Text assets for scripts (text and bytes: TextAsset::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/TextAsset.h"

namespace korva::binding {

void wrap_TextAsset(State& s) {
  beginClass<TextAsset, Object>(s, "TextAsset");
}

}  // namespace korva::binding
