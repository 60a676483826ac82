#pragma once
// The Android side of the event bridge: finds the event SDK through the SDK wrapper and forwards each
// call. Without a JVM its stub side logs each call and answers the defaults.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/android/JavaObject.h"

namespace korva::host {

class qnEventSdkAnd {
 public:
  static inline const std::string _sdkClass = "com.qngame.qneventmod.qnEventSdk";
  static inline JavaObject _sdk;  // the SDK object once found; never released

  // "initSdk" with the endpoint.
  static void Initialize(const std::string& url);
  // "setUserId" with a 64-bit integer.
  static void setUserId(int64_t userId);
  // "trackEvent" / "trackEventNow" with the five values in order.
  static void trackEvent(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                         const std::string& m);
  static void trackEventNow(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                            const std::string& m);
  // nullopt when the SDK is not found.
  static std::optional<std::string> GetAndroidDeviceId();

  // Forgets the SDK object (tests).
  static void resetForTests();

 private:
  static bool findSdk();
};

}  // namespace korva::host
