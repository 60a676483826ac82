// TextAsset for scripts: a file's content as text and as bytes (both Lua strings, binary-safe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/TextAsset.h"

namespace korva::binding {

void wrap_TextAsset(State& s) {
  beginClass<TextAsset, Object>(s, "TextAsset")
      .property("text", [](TextAsset* t) { return t->text(); })
      .property("bytes", [](TextAsset* t) { return t->text(); });
}

}  // namespace korva::binding
