// RawImage for scripts: SetNativeSize (texture and UV rect: RawImage::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Image.h"

namespace korva::binding {

void wrap_RawImage(State& s) {
  beginClass<RawImage, Graphic>(s, "RawImage").method<&RawImage::SetNativeSize>("SetNativeSize");
}

}  // namespace korva::binding
