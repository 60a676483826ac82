#include "host/sdk/qnEventSdkAnd.h"

#include "engine/android/JavaVm.h"
#include "host/sdk/SdkWrapper.h"

namespace korva::host {

namespace {
// Without a JVM there is no SDK: every call is skipped silently and answered with its default, as on a
// build without the SDK.
bool noSdk() {
  return !JavaVm::available();
}
}  // namespace

bool qnEventSdkAnd::findSdk() {
  // A failed lookup leaves _sdk empty, so the next call tries again.
  if (!_sdk) _sdk = SdkWrapper::findSdk(_sdkClass);
  return static_cast<bool>(_sdk);
}

void qnEventSdkAnd::Initialize(const std::string& url) {
  if (noSdk() || !findSdk()) return;
  _sdk.call("initSdk", url);
}

void qnEventSdkAnd::setUserId(int64_t userId) {
  if (noSdk() || !findSdk()) return;
  _sdk.call("setUserId", userId);
}

void qnEventSdkAnd::trackEvent(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                               const std::string& m) {
  if (noSdk() || !findSdk()) return;
  _sdk.call("trackEvent", c, a, l, v, m);
}

void qnEventSdkAnd::trackEventNow(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                                  const std::string& m) {
  if (noSdk() || !findSdk()) return;
  _sdk.call("trackEventNow", c, a, l, v, m);
}

std::optional<std::string> qnEventSdkAnd::GetAndroidDeviceId() {
  if (noSdk() || !findSdk()) return std::nullopt;
  return _sdk.call<std::optional<std::string>>("GetAndroidDeviceId");
}

void qnEventSdkAnd::resetForTests() {
  _sdk = {};
}

}  // namespace korva::host
