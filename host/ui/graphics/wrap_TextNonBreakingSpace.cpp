/*
 * Registers TextNonBreakingSpace for scripts on the Behaviour base, adding no members of its own
 * here.
 */
#include "binding/Class.h"
#include "host/ui/graphics/TextNonBreakingSpace.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_TextNonBreakingSpace(binding::State& s) {
  binding::beginClass<TextNonBreakingSpace, Behaviour>(s, "TextNonBreakingSpace");
}

}  // namespace korva::host
