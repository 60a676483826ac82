// The Android side of the attribution SDK: the service's Java SDK (package com.adjust.sdk) through the
// Java bridge. Its listeners are proxies; their reports are queued for the main thread.
#include "engine/android/JavaProxy.h"
#include "engine/core/MainThread.h"
#include "host/sdk/AttributionSdk.h"

namespace korva::host {

namespace {
// Every Java class name here is built from this prefix, listener interfaces included.
constexpr const char* kPackage = "com.adjust.sdk.";

std::string cls(const char* name) {
  return std::string(kPackage) + name;
}

// Reads the field as an object and converts it with toString, so fields that aren't Java strings
// work too. A Java null becomes a missing value, for which the handlers write no line.
std::optional<std::string> text(const JavaObject& o, const char* field) {
  JavaObject v = o.get<JavaObject>(field);
  if (!v) return std::nullopt;
  return v.toString();
}

bool flag(const JavaObject& o, const char* field) {
  return o.get<bool>(field);
}

// The failure flag tells which Java class the object is. On a success the && stops before
// willRetry, so that field is not looked up there and the report says false.
AdjustEventReport eventReport(const JavaObject& o, bool failure) {
  // The values are matched to the members by position, so this order must follow the declaration
  // of AdjustEventReport.
  AdjustEventReport r{text(o, "message"), text(o, "timestamp"), text(o, "adid"), text(o, "eventToken"),
                      text(o, "callbackId"), text(o, "jsonResponse"), failure && flag(o, "willRetry")};
  return r;
}

AdjustSessionReport sessionReport(const JavaObject& o, bool failure) {
  return {text(o, "message"), text(o, "timestamp"), text(o, "adid"), text(o, "jsonResponse"),
          failure && flag(o, "willRetry")};
}

// A listener proxy that reads its one argument on the SDK's thread and hands the result to `deliver`
// on the main thread.
template <class Report, class Read>
JavaObject listener(const char* interfaceName, std::function<void(const Report&)> deliver, Read read,
                    JavaObject answer = {}) {
  // Everything is captured by value because the proxy is called long after start has returned.
  return JavaProxy::create(cls(interfaceName), [deliver, read, answer](const std::string&,
                                                                       std::span<const JavaObject> args) {
    // A call without arguments gives the reader a null object; the deeplink reader turns that into
    // a missing link.
    Report report = read(args.empty() ? JavaObject() : args[0]);
    // The fields are read before posting, so the main thread gets a finished C++ report and
    // touches no Java object. Without a handler nothing is posted, but the answer is still
    // returned.
    if (deliver) MainThread::post([deliver, report] { deliver(report); });
    // Returned at once on the SDK's thread, before the handler has run, so the answer can't depend
    // on what the handler does.
    return answer;
  });
}

class AndroidAttributionSdk final : public AttributionSdk {
 public:
  // Builds the Java configuration step by step and hands it over last.
  void start(const AdjustConfig& c) override {
    JavaClass configClass(cls("AdjustConfig"));
    // The environment's text is read from the SDK's own constant, not written out here.
    std::string environment = configClass.getStatic<std::string>(
        c.environment == AdjustEnvironment::Production ? "ENVIRONMENT_PRODUCTION" : "ENVIRONMENT_SANDBOX");
    JavaObject config = configClass.newObject(JavaObject(), c.appToken, environment);
    // Indexed by the number of the log level without a range check, so AdjustLogLevel must count
    // from 0 in this same order.
    static const char* levels[] = {"VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "ASSERT", "SUPPRESS"};
    config.call("setLogLevel", JavaClass(cls("LogLevel")).getStatic<JavaObject>(levels[static_cast<int>(c.logLevel)]));
    // The Java SDK writes its log to the system log itself; it takes no log handler.
    config.call("setOnEventTrackingSucceededListener",
                listener<AdjustEventReport>("OnEventTrackingSucceededListener", c.eventSuccess,
                                            [](const JavaObject& o) { return eventReport(o, false); }));
    // Passing true makes the reader fetch willRetry, which the failure handler logs.
    config.call("setOnEventTrackingFailedListener",
                listener<AdjustEventReport>("OnEventTrackingFailedListener", c.eventFailure,
                                            [](const JavaObject& o) { return eventReport(o, true); }));
    config.call("setOnSessionTrackingSucceededListener",
                listener<AdjustSessionReport>("OnSessionTrackingSucceededListener", c.sessionSuccess,
                                              [](const JavaObject& o) { return sessionReport(o, false); }));
    config.call("setOnSessionTrackingFailedListener",
                listener<AdjustSessionReport>("OnSessionTrackingFailedListener", c.sessionFailure,
                                              [](const JavaObject& o) { return sessionReport(o, true); }));
    // The Java callback must answer with a boolean. The boxed false tells the SDK not to open the
    // link itself; the handler gets it only as text.
    config.call("setOnDeeplinkResponseListener",
                listener<std::optional<std::string>>(
                    "OnDeeplinkResponseListener", c.deferredDeeplink,
                    [](const JavaObject& o) { return o ? std::optional(o.toString()) : std::nullopt; },
                    JavaObject::box(false)));
    config.call("setOnAttributionChangedListener",
                listener<AdjustAttribution>("OnAttributionChangedListener", c.attributionChanged,
                                            [](const JavaObject& o) {
                                              return AdjustAttribution{
                                                  text(o, "trackerName"), text(o, "trackerToken"),
                                                  text(o, "network"),     text(o, "campaign"),
                                                  text(o, "adgroup"),     text(o, "creative"),
                                                  text(o, "clickLabel"),  text(o, "adid")};
                                            }));
    // Must come after all the setters, so that the SDK starts with its log level and listeners in
    // place.
    JavaClass(cls("Adjust")).callStatic("onCreate", config);
  }

  // Makes a new Java event for each call and adds all parameters before sending it, in the order
  // of the list. An empty token is passed on unchanged.
  void trackEvent(const AdjustEvent& e) override {
    JavaObject event = JavaClass(cls("AdjustEvent")).newObject(e.token);
    for (const auto& [key, value] : e.callbackParameters) event.call("addCallbackParameter", key, value);
    JavaClass(cls("Adjust")).callStatic("trackEvent", event);
  }
};
}  // namespace

// Creating the object looks up no Java class; that happens in start and trackEvent. The caller
// should therefore first make sure that the Java SDK is present, as AdjustManager::sdk does.
std::shared_ptr<AttributionSdk> makeAndroidAttributionSdk() {
  return std::make_shared<AndroidAttributionSdk>();
}

}  // namespace korva::host
