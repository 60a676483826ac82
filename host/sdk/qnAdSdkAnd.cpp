/*
 * Forwards ad calls to a Java SDK object by method name. Each forwarding method checks for a JVM,
 * then has findSdk look the object up, and only then makes its call. The object stays in the
 * static _sdk, so later calls reuse it.
 */
#include "host/sdk/qnAdSdkAnd.h"

#include "engine/android/JavaVm.h"
#include "engine/core/Log.h"
#include "host/sdk/SdkWrapper.h"
#include "host/sdk/qnAdCallbackAnd.h"

namespace korva::host {

namespace {
// Without a JVM there is no SDK: every call is skipped silently and answered with its default, as on a
// build without the SDK.
bool noSdk() {
  return !JavaVm::available();
}
}  // namespace

bool qnAdSdkAnd::findSdk() {
  if (_sdk) return true;
  // A failed lookup leaves _sdk null, so the next call searches again.
  _sdk = SdkWrapper::findSdk(_sdkClass);
  if (!_sdk) return false;
  Log::info("findADSdk");
  // Set before findSdk returns, so the callback is handed over ahead of the caller's own SDK call.
  _sdk.call("setCallback", qnAdCallbackAnd::create());
  return true;
}

void qnAdSdkAnd::Initialize(int appType, bool isDebug) {
  if (noSdk()) return;
  if (!findSdk()) return;
  _sdk.call("initSdk", std::to_string(appType), isDebug);
}

bool qnAdSdkAnd::isAdLoaded(int type) {
  if (noSdk()) return false;
  if (!findSdk()) return false;
  return _sdk.call<bool>("isAdLoaded", type);
}

void qnAdSdkAnd::preloadAd(int type, int adpos) {
  if (noSdk()) return;
  if (!findSdk()) return;
  Log::error("preloadAd_______adpos___" + std::to_string(adpos));
  _sdk.call("preloadAd", type, adpos);
}

void qnAdSdkAnd::playAd(int type, int adpos) {
  if (noSdk()) return;
  if (!findSdk()) return;
  _sdk.call("playAd", type, adpos);
}

void qnAdSdkAnd::loadNative(int type, int pos) {
  if (noSdk()) return;
  if (!findSdk()) return;
  // The arguments swap here: loadNative(2, 1001) sends 1001, then 2.
  _sdk.call("loadNative", pos, type);
}

void qnAdSdkAnd::hideNative() {
  if (noSdk()) return;
  if (!findSdk()) return;
  _sdk.call("hideNative");
}

void qnAdSdkAnd::resetForTests() {
  _sdk = {};
}

}  // namespace korva::host
