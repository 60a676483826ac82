// Font for scripts: which characters it has (glyph count: Font::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/Font.h"

namespace korva::binding {

void wrap_Font(State& s) {
  beginClass<Font, Object>(s, "Font").method("HasCharacter", [](Font* f, int codepoint) {
    return codepoint >= 0 && f->HasCharacter(uint32_t(codepoint));
  });
}

}  // namespace korva::binding
