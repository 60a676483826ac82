/*
 * Lets scripts construct qnEventSdk and call its operations, each bound directly to the C++
 * function, so the arguments a script passes follow that function's signature.
 */
#include "host/sdk/wrap_qnEventSdk.h"

#include "binding/Class.h"
#include "host/sdk/qnEventSdk.h"

namespace korva::host {

void wrap_qnEventSdk(binding::State& s) {
  using E = qnEventSdk;
  binding::beginClass<E>(s, "qnEventSdk")
      .constructor<>()
      .function<&E::Initialize>("Initialize")
      .function<&E::setUserId>("setUserId")
      .function<&E::trackEvent>("trackEvent")
      .function<&E::trackEventNow>("trackEventNow")
      .function<&E::GetAndroidDeviceId>("GetAndroidDeviceId");
}

}  // namespace korva::host
