/*
 * Turns the Java ad SDK's callbacks into numbered messages on NotifySystem. The proxy made by
 * create passes each interface call to receive, which copies the Java arguments into plain C++
 * values on the calling thread and posts a closure to the main thread. There the matching handler
 * logs the event and sends its message. Numbers in the 1000s and 2000s depend on the ad kind,
 * those in the 3000s cover any kind, and those in the 4000s belong to native ads. Since a send
 * also drops the message's listeners, scripts must register again for the next event.
 */
#include "host/sdk/qnAdCallbackAnd.h"

#include "engine/android/JavaProxy.h"
#include "engine/core/Log.h"
#include "host/Messages.h"
#include "engine/core/MainThread.h"
#include "host/scriptlib/NotifySystem.h"

namespace korva::host {

namespace {
// Sends the value under message, then removes every listener of it: ad listeners are one-shot.
void sendOnce(int message, const NotifyValue& value) {
  // The order matters: removing first would leave nobody to receive the value.
  NotifySystem::Send(message, value);
  NotifySystem::RemoveMessage(message);
}

// The message of an ad event for its kind: interstitial 2000 + n, rewarded video 1000 + n, else none.
void sendForKind(int type, int n, const AdInfo& info) {
  // For a closed ad n is 2, so type 2 sends 2002 and type 1 sends 1002. Any other type sends
  // nothing from here.
  if (type == 2)
    sendOnce(2000 + n, info.ToString());
  else if (type == 1)
    sendOnce(1000 + n, info.ToString());
}

AdInfo infoOf(int type, const JavaObject& config) {
  AdInfo info;
  info.adType = type;
  // A null config keeps AdInfo's default provider and placement; the type is set either way.
  if (config) {
    info.adProviderType = config.get<int>("adProviderType");
    info.adPlacementId = config.get<std::optional<std::string>>("adPlacementId");
  }
  return info;
}

using AdEvent = void (*)(int, const AdInfo&);
// Covers the callbacks that share the (type, info) signature; nullptr tells receive to try the
// remaining names.
AdEvent adEvent(const std::string& method) {
  if (method == "onAdShowing") return &qnAdCallbackAnd::onAdShowing;
  if (method == "onAdClosed") return &qnAdCallbackAnd::onAdClosed;
  if (method == "onAdCached") return &qnAdCallbackAnd::onAdCached;
  if (method == "onAdStartLoading") return &qnAdCallbackAnd::onAdStartLoading;
  if (method == "onAdComplete") return &qnAdCallbackAnd::onAdComplete;
  if (method == "onAdPlayError") return &qnAdCallbackAnd::onAdPlayError;
  if (method == "onAdClick") return &qnAdCallbackAnd::onAdClick;
  return nullptr;
}
}  // namespace

JavaObject qnAdCallbackAnd::create() {
  return JavaProxy::create(kInterface, [](const std::string& method, std::span<const JavaObject> args) {
    receive(method, args);
    return JavaObject();
  });
}

void qnAdCallbackAnd::receive(const std::string& method, std::span<const JavaObject> args) {
  // A missing or null argument reads as 0, a kind for which sendForKind sends nothing.
  auto intArg = [&](size_t i) { return i < args.size() && args[i] ? args[i].call<int>("intValue") : 0; };
  if (AdEvent event = adEvent(method)) {
    int type = intArg(0);
    AdInfo info = infoOf(type, args.size() > 1 ? args[1] : JavaObject());
    // The closure owns the copied info and holds no Java object, so nothing Java-side has to
    // outlive this call.
    MainThread::post([event, type, info = std::move(info)] { event(type, info); });
  } else if (method == "onAdLoadError" || method == "onNativeLoadFailed") {
    // A missing error object becomes an empty text and is still posted, so listeners waiting for
    // 3002 or 4002 hear of the failure.
    std::string message = args.empty() || !args[0] ? std::string() : args[0].call<std::string>("getErrorMsg");
    bool native = method == "onNativeLoadFailed";
    MainThread::post([native, message = std::move(message)] {
      native ? onNativeLoadFailed(message) : onAdLoadError(message);
    });
  } else if (method == "onNativeLoadSuccess") {
    // Without an ad object there is nothing to describe, so the success is dropped and 4001 is not
    // sent.
    if (args.empty() || !args[0]) return;
    const JavaObject& ad = args[0];
    std::string name = ad.call<std::string>("getAdName");
    int adType = ad.call<int>("getAdType");
    std::string title = ad.call<std::string>("getTitle");
    int provider = ad.call<int>("getAdProviderType");
    MainThread::post([=] { onNativeLoadSuccess(name, adType, title, provider); });
  } else if (method == "onNativeClick" || method == "onNativeImpression") {
    int adType = intArg(0);
    bool click = method == "onNativeClick";
    MainThread::post([click, adType] { click ? onNativeClick(adType) : onNativeImpression(adType); });
  } else {
    MainThread::post([method] {
      Log::warning(msg::format(msg::kUnknownAdCallback, {method}));
    });
  }
}

void qnAdCallbackAnd::onAdShowing(int type, const AdInfo& info) {
  Log::info("qn ad qnAdCallback onAdShowing type:" + std::to_string(type) + ",adInfo=" + info.ToString());
  sendForKind(type, 1, info);
}

void qnAdCallbackAnd::onAdClosed(int type, const AdInfo& info) {
  Log::info("qn ad qnAdCallback onAdClosed type:" + std::to_string(type) + ",adInfo=" + info.ToString());
  sendForKind(type, 2, info);
}

void qnAdCallbackAnd::onAdCached(int type, const AdInfo& info) {
  Log::info("qn ad qnAdCallback onAdCached type:" + std::to_string(type) + ",adInfo=" + info.ToString());
  // One cached ad can give two messages: type 1 sends 1003 and then 3001, while a type other than
  // 1 or 2 sends 3001 alone.
  sendForKind(type, 3, info);
  sendOnce(3001, info.ToString());
}

// Start of loading has a single message for all kinds; a listener tells them apart by the info
// text, not by the number.
void qnAdCallbackAnd::onAdStartLoading(int, const AdInfo& info) {
  Log::info("qn ad qnAdCallback onAdStartLoading adInfo=" + info.ToString());
  sendOnce(3003, info.ToString());
}

void qnAdCallbackAnd::onAdComplete(int type, const AdInfo& info) {
  Log::info("qn ad qnAdCallback onAdComplete adInfo:" + info.ToString());
  sendForKind(type, 4, info);
}

void qnAdCallbackAnd::onAdPlayError(int, const AdInfo& info) {
  Log::info("qn ad qnAdCallback onAdPlayError adInfo=" + info.ToString());
  sendOnce(3004, info.ToString());
}

void qnAdCallbackAnd::onAdClick(int type, const AdInfo& info) {
  Log::info("qn ad qnAdCallback adclick adInfo=" + info.ToString());
  sendForKind(type, 5, info);
}

void qnAdCallbackAnd::onAdLoadError(const std::string& errorMsg) {
  Log::info("qn ad qnAdCallback onAdLoadError errorMsg=" + errorMsg);
  sendOnce(3002, errorMsg);
}

void qnAdCallbackAnd::onNativeLoadFailed(const std::string& errorMsg) {
  Log::info("qn ad qnAdCallback native onNativeLoadFailed errorMsg=" + errorMsg);
  sendOnce(4002, errorMsg);
}

void qnAdCallbackAnd::onNativeLoadSuccess(const std::string& adName, int adType, const std::string& adTitle,
                                          int adProviderType) {
  Log::info("qn ad qnAdCallback native onNativeLoadSuccess adName=" + adName + ",adType=" + std::to_string(adType) +
            ",adTitle=" + adTitle + ",adProviderType=" + std::to_string(adProviderType));
  // Listeners get just the provider number, as an int; the name, type and title go no further than
  // the log.
  sendOnce(4001, adProviderType);
}

void qnAdCallbackAnd::onNativeClick(int adType) {
  Log::info("qn ad qnAdCallback native onNativeClick adType=" + std::to_string(adType));
  // Native click and impression messages carry the ad type as an int, unlike the text sent for the
  // other ad events.
  sendOnce(4003, adType);
}

void qnAdCallbackAnd::onNativeImpression(int adType) {
  Log::info("qn ad qnAdCallback native onNativeImpression adType=" + std::to_string(adType));
  sendOnce(4004, adType);
}

}  // namespace korva::host
