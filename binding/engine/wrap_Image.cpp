// Image for scripts: SetNativeSize (sprite, type, fill and the image enumerations: Image::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Image.h"

namespace korva::binding {

void wrap_Image(State& s) {
  beginClass<Image, Graphic>(s, "Image").method<&Image::SetNativeSize>("SetNativeSize");
}

}  // namespace korva::binding
