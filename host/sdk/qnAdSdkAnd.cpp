/*
 * Passes each ad call through two gates before it reaches Java: stub logs it and ends it when
 * there is no JVM, then findSdk looks up the SDK object on first use and keeps it in _sdk.
 */
#include "host/sdk/qnAdSdkAnd.h"

#include "engine/android/JavaVm.h"
#include "engine/core/Log.h"
#include "host/sdk/SdkWrapper.h"
#include "host/sdk/qnAdCallbackAnd.h"

namespace korva::host {

namespace {
// Without a JVM: the call is logged and answered with its default.
bool stub(const std::string& call) {
  // True means the call has been dealt with and the caller must return its default.
  if (JavaVm::available()) return false;
  Log::info("qnAdSdkAnd stub: " + call);
  return true;
}
}  // namespace

bool qnAdSdkAnd::findSdk() {
  // Only a found object is remembered, so after a failed lookup the next call tries again.
  if (_sdk) return true;
  _sdk = SdkWrapper::findSdk(_sdkClass);
  if (!_sdk) return false;
  Log::info("findADSdk");
  // Set right after the lookup, so the callback is in place before the call that caused it reaches
  // the SDK.
  _sdk.call("setCallback", qnAdCallbackAnd::create());
  return true;
}

void qnAdSdkAnd::Initialize(int appType, bool isDebug) {
  if (stub("initSdk(" + std::to_string(appType) + ", " + (isDebug ? "true" : "false") + ")")) return;
  if (!findSdk()) return;
  _sdk.call("initSdk", std::to_string(appType), isDebug);
}

bool qnAdSdkAnd::isAdLoaded(int type) {
  if (stub("isAdLoaded(" + std::to_string(type) + ")")) return false;
  if (!findSdk()) return false;
  return _sdk.call<bool>("isAdLoaded", type);
}

void qnAdSdkAnd::preloadAd(int type, int adpos) {
  if (stub("preloadAd(" + std::to_string(type) + ", " + std::to_string(adpos) + ")")) return;
  if (!findSdk()) return;
  Log::error("preloadAd_______adpos___" + std::to_string(adpos));
  _sdk.call("preloadAd", type, adpos);
}

void qnAdSdkAnd::playAd(int type, int adpos) {
  if (stub("playAd(" + std::to_string(type) + ", " + std::to_string(adpos) + ")")) return;
  if (!findSdk()) return;
  _sdk.call("playAd", type, adpos);
}

void qnAdSdkAnd::loadNative(int type, int pos) {
  if (stub("loadNative(" + std::to_string(pos) + ", " + std::to_string(type) + ")")) return;
  if (!findSdk()) return;
  _sdk.call("loadNative", pos, type);
}

void qnAdSdkAnd::hideNative() {
  if (stub("hideNative()")) return;
  if (!findSdk()) return;
  _sdk.call("hideNative");
}

void qnAdSdkAnd::resetForTests() {
  _sdk = {};
}

}  // namespace korva::host
