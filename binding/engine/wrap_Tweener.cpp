// The value tweeners for scripts: the float tweener, and the three-component vector and colour ones,
// whose start and end values can change while they run (chained calls).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/tween/Tweens.h"

namespace korva::binding {

namespace {
template <class T>
void valueTweener(State& s, std::string_view name) {
  beginClass<Tweener<T>, Tween>(s, name)
      .template chain<&Tweener<T>::ChangeStartValue>("ChangeStartValue")
      .template chain<&Tweener<T>::ChangeEndValue>("ChangeEndValue");
}
}  // namespace

void wrap_Tweener(State& s) {
  beginClass<Tweener<float>, Tween>(s, "Tweener");
  valueTweener<Vector3>(s, "Vector3Tweener");
  valueTweener<Color>(s, "ColorTweener");
}

}  // namespace korva::binding
