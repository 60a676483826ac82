#pragma once
// The event facade scripts call: game events of three texts, a 64-bit number and a fourth text.
#include <cstdint>
#include <optional>
#include <string>

namespace korva::host {

class qnEventSdk {
 public:
  // The event-collection endpoint handed to the SDK (setting "eventDomain").
  static inline std::string eventDomain = "https://127.0.0.1";
  static inline bool initd = false;

  // Hands eventDomain to the SDK once per process, when the ad bridge's switch is on.
  static void Initialize();
  // Hands the user id to the SDK.
  static void setUserId(int64_t userId);
  // Forwards an event to the SDK's "trackEvent".
  static void trackEvent(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                         const std::string& m);
  // Forwards an event to the SDK's "trackEventNow".
  static void trackEventNow(const std::string& c, const std::string& a, const std::string& l, int64_t v,
                            const std::string& m);
  // The Android device id from the SDK; nullopt when the SDK is not found.
  static std::optional<std::string> GetAndroidDeviceId();

  // Back to the values at start (tests).
  static void resetForTests();
};

}  // namespace korva::host
