/*
 * Forwards events and the user id to qnEventSdkAnd and guards initialisation with initd, so
 * eventDomain has to be set before the first effective Initialize.
 */
#include "host/sdk/qnEventSdk.h"

#include "host/sdk/qnAdSdk.h"
#include "host/sdk/qnEventSdkAnd.h"

namespace korva::host {

void qnEventSdk::Initialize() {
  // With the switch off this returns before initd is set, so a later call with it on still
  // initialises.
  if (!qnAdSdk::QnAdNeedPlaySwitch || initd) return;
  // Set before the lookup: a missing SDK is not retried by a later Initialize.
  initd = true;
  qnEventSdkAnd::Initialize(eventDomain);
}

void qnEventSdk::setUserId(int64_t userId) {
  qnEventSdkAnd::setUserId(userId);
}

void qnEventSdk::trackEvent(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                            const std::string& m) {
  qnEventSdkAnd::trackEvent(c, a, l, v, m);
}

void qnEventSdk::trackEventNow(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                               const std::string& m) {
  qnEventSdkAnd::trackEventNow(c, a, l, v, m);
}

std::optional<std::string> qnEventSdk::GetAndroidDeviceId() {
  return qnEventSdkAnd::GetAndroidDeviceId();
}

// Leaves the ad switch alone; qnAdSdk::resetForTests restores that.
void qnEventSdk::resetForTests() {
  initd = false;
  eventDomain = "https://127.0.0.1";
  qnEventSdkAnd::resetForTests();
}

}  // namespace korva::host
