#pragma once
// The ad SDK's callback object: the SDK calls it on its own threads; each call is queued for the main
// thread, where it is logged and sent on the notification bus as one-shot messages.
#include <span>
#include <string>

#include "engine/android/JavaObject.h"
#include "host/sdk/AdInfo.h"

namespace korva::host {

class qnAdCallbackAnd {
 public:
  static constexpr const char* kInterface = "com.qngame.qnadmod.qnAdCallback";

  // A new Java object implementing the SDK's callback interface.
  static JavaObject create();
  // Takes one call of the interface on the SDK's thread: reads its Java arguments there and queues the
  // callback below for the main thread.
  static void receive(const std::string& method, std::span<const JavaObject> args);

  // The callbacks as they run on the main thread.
  static void onAdShowing(int type, const AdInfo& info);
  static void onAdClosed(int type, const AdInfo& info);
  static void onAdCached(int type, const AdInfo& info);
  static void onAdStartLoading(int type, const AdInfo& info);
  static void onAdComplete(int type, const AdInfo& info);
  static void onAdPlayError(int type, const AdInfo& info);
  static void onAdClick(int type, const AdInfo& info);
  static void onAdLoadError(const std::string& errorMsg);
  static void onNativeLoadFailed(const std::string& errorMsg);
  static void onNativeLoadSuccess(const std::string& adName, int adType, const std::string& adTitle,
                                  int adProviderType);
  static void onNativeClick(int adType);
  static void onNativeImpression(int adType);
};

}  // namespace korva::host
