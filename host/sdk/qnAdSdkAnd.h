#pragma once
// The Android side of the ad bridge: finds the SDK object through the SDK wrapper and calls it through
// the engine's Java bridge. Without a JVM its stub side logs each call and answers the defaults.
#include <string>

#include "engine/android/JavaObject.h"

namespace korva::host {

class qnAdSdkAnd {
 public:
  static inline const std::string _sdkClass = "com.qngame.qnadmod.qnAdSdk";
  static inline JavaObject _sdk;  // the SDK object once found; never released

  // "initSdk" with the application number as text and the debug flag.
  static void Initialize(int appType, bool isDebug);
  // "isAdLoaded"; false when the SDK is not found.
  static bool isAdLoaded(int type);
  // Logs the placement at error level, then "preloadAd".
  static void preloadAd(int type, int adpos);
  // "playAd"; the SDK answers through the callback object.
  static void playAd(int type, int adpos);
  // "loadNative" with the placement first.
  static void loadNative(int type, int pos);
  // "hideNative".
  static void hideNative();

  // Forgets the SDK object (tests).
  static void resetForTests();

 private:
  // Finds the SDK and hands it a callback object once; false when there is none.
  static bool findSdk();
};

}  // namespace korva::host
