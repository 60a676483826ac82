#include "binding/Class.h"
#include "host/ui/graphics/BrokenLineImage.h"
#include "host/ui/graphics/wrap_Graphics.h"

namespace korva::host {

void wrap_BrokenLineImage(binding::State& s) {
  using B = BrokenLineImage;
  binding::beginClass<B, Image>(s, "BrokenLineImage")
      .property<&B::Width, &B::setWidth>("Width")
      .property<&B::Height, &B::setHeight>("Height")
      .property("AllPoints", [](B* b) {
        return binding::Borrowed<std::vector<Vector2>>{&b->AllPoints(), b};
      });
}

}  // namespace korva::host
