#pragma once
// The ad facade scripts call: initialise, preload, ask, play, native ads, provider names.
#include <span>
#include <string>
#include <string_view>

namespace korva::host {

struct AdProviderConstant {
  std::string_view name;
  int value;
};

class qnAdSdk {
 public:
  static constexpr int appType = 6001;   // the application number handed to the SDK
  static constexpr bool isDebug = false;
  static inline bool QnAdNeedPlaySwitch = true;  // false: Initialize here and in qnEventSdk does nothing
  static inline std::string adbranch = "CN_AD";  // a label for the scripts; the host never reads it

  // Logs the two start lines and initialises the SDK, when QnAdNeedPlaySwitch is on.
  static void Initialize();
  // True when the SDK has an ad of this kind ready; false without the SDK.
  static bool isAdLoaded(int type);
  // Asks the SDK to load an ad of this kind for a placement.
  static void preloadAd(int type, int adpos);
  // Asks the SDK to show an ad; its callbacks arrive as messages on the notification bus.
  static void playAd(int type, int adpos);
  // Asks the SDK for a native ad.
  static void loadNative(int type, int pos);
  // Hides the native ad.
  static void hideNative();
  // Does nothing (the SDK takes no user id).
  static void setUserId(const std::string& userId);
  // The display name of an ad provider number; other numbers give their decimal text.
  static std::string AdProviderName(int type);

  // The provider number constants scripts see, in declaration order (two names share 106).
  static std::span<const AdProviderConstant> providerConstants();
  // Back to the values at start (tests).
  static void resetForTests();
};

}  // namespace korva::host
