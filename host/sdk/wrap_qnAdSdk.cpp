/*
 * Binds the ad SDK class to scripts. Operations are bound straight to the C++ functions, while the
 * two static fields go through getter and setter lambdas, so a script's write changes the value
 * host code reads.
 */
#include "host/sdk/wrap_qnAdSdk.h"

#include "binding/Class.h"
#include "host/sdk/qnAdSdk.h"

namespace korva::host {

void wrap_qnAdSdk(binding::State& s) {
  using A = qnAdSdk;
  auto c = binding::beginClass<A>(s, "qnAdSdk");
  c.constructor<>()
      .function<&A::AdProviderName>("AdProviderName")
      .function<&A::Initialize>("Initialize")
      .function<&A::isAdLoaded>("isAdLoaded")
      .function<&A::preloadAd>("preloadAd")
      .function<&A::playAd>("playAd")
      .function<&A::setUserId>("setUserId")
      .function<&A::loadNative>("loadNative")
      .function<&A::hideNative>("hideNative")
      .staticProperty("QnAdNeedPlaySwitch", [] { return A::QnAdNeedPlaySwitch; },
                      [](bool v) { A::QnAdNeedPlaySwitch = v; })
      .staticProperty("adbranch", [] { return A::adbranch; }, [](std::string v) { A::adbranch = std::move(v); });
  // The constants come from a list walked at run time, which is why the class handle is kept in c.
  for (const AdProviderConstant& p : A::providerConstants()) c.constant(p.name, p.value);
}

}  // namespace korva::host
