/*
 * Forwards event calls to a Java SDK object that is looked up on first use and kept in the shared
 * static _sdk. Each operation first offers its text to stub(), which logs it and ends the call
 * when there is no JVM, and then needs findSdk() to succeed. If the lookup fails the call is
 * dropped without a log line here.
 */
#include "host/sdk/qnEventSdkAnd.h"

#include "engine/android/JavaVm.h"
#include "engine/core/Log.h"
#include "host/sdk/SdkWrapper.h"

namespace korva::host {

namespace {
// True means the call has been dealt with and the caller must return; the || then skips findSdk(),
// so no lookup runs without a JVM.
bool stub(const std::string& call) {
  if (JavaVm::available()) return false;
  Log::info("qnEventSdkAnd stub: " + call);
  return true;
}

std::string eventText(const std::string& name, const std::string& c, const std::string& a, const std::string& l,
                      int64_t v, const std::string& m) {
  return name + "(" + c + ", " + a + ", " + l + ", " + std::to_string(v) + ", " + m + ")";
}
}  // namespace

bool qnEventSdkAnd::findSdk() {
  // A failed lookup leaves _sdk empty, so the next call tries again.
  if (!_sdk) _sdk = SdkWrapper::findSdk(_sdkClass);
  return static_cast<bool>(_sdk);
}

void qnEventSdkAnd::Initialize(const std::string& url) {
  if (stub("initSdk(" + url + ")") || !findSdk()) return;
  _sdk.call("initSdk", url);
}

void qnEventSdkAnd::setUserId(int64_t userId) {
  if (stub("setUserId(" + std::to_string(userId) + ")") || !findSdk()) return;
  _sdk.call("setUserId", userId);
}

void qnEventSdkAnd::trackEvent(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                               const std::string& m) {
  if (stub(eventText("trackEvent", c, a, l, v, m)) || !findSdk()) return;
  _sdk.call("trackEvent", c, a, l, v, m);
}

void qnEventSdkAnd::trackEventNow(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                                  const std::string& m) {
  if (stub(eventText("trackEventNow", c, a, l, v, m)) || !findSdk()) return;
  _sdk.call("trackEventNow", c, a, l, v, m);
}

std::optional<std::string> qnEventSdkAnd::GetAndroidDeviceId() {
  if (stub("GetAndroidDeviceId()") || !findSdk()) return std::nullopt;
  return _sdk.call<std::optional<std::string>>("GetAndroidDeviceId");
}

void qnEventSdkAnd::resetForTests() {
  _sdk = {};
}

}  // namespace korva::host
