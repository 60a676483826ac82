// Screen for scripts: size in pixels, density and SetResolution.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Screen.h"

namespace korva::binding {

void wrap_Screen(State& s) {
  beginClass<Screen>(s, "Screen")
      .staticProperty<&Screen::width>("width")
      .staticProperty<&Screen::height>("height")
      .staticProperty<&Screen::dpi>("dpi")
      .function<&Screen::SetResolution>("SetResolution");
}

}  // namespace korva::binding
