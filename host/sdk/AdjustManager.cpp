/*
 * Keeps the deployment tokens and the chosen attribution SDK in one shared state, and sends events
 * through that SDK. applySettings has to run before AdjustInit, or the SDK starts with an empty
 * app token. Both public tracking calls turn their value into a name, look up the token by that
 * name and end in track, which parses the JSON and hands the event over. Reports come back through
 * the static handlers set at start, which only write log lines.
 */
#include "host/sdk/AdjustManager.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/android/JavaObject.h"
#include "engine/android/JavaVm.h"
#include "engine/core/Log.h"
#include "host/Messages.h"
#include "host/scriptlib/MiscUtils.h"
#include "host/sdk/qnEventSdk.h"

namespace korva::host {

namespace {
// The event keys are the setting names without their "adjustEventToken." prefix, so they match
// what nameOf returns.
struct Tokens {
  std::string app;
  std::map<std::string, std::string, std::less<>> events;  // by event or checkpoint name
};

// A null sdk means none has been chosen yet; sdk() fills it on demand.
struct State {
  Tokens tokens;
  std::shared_ptr<AttributionSdk> sdk;
};
State& state() {
  static State s;
  return s;
}

// A name without a configured token gives empty text, not an error, and the event is still passed
// to the SDK with that empty token.
std::string tokenOf(const std::string& name) {
  auto it = state().tokens.events.find(name);
  return it == state().tokens.events.end() ? std::string() : it->second;
}

// Tests for exactly the given length in lower-case letters and digits: with length 6, "abc123"
// passes and "ABC123" does not.
bool tokenForm(const std::string& token, size_t length) {
  if (token.size() != length) return false;
  for (char c : token)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A missing value writes no line, while a present but empty one writes the bare label.
void line(const char* label, const std::optional<std::string>& value) {
  if (value) Log::info(std::string(label) + *value);
}

// The lines every event report logs, under its headline.
void logEventReport(const char* headline, const AdjustEventReport& r) {
  Log::info(headline);
  line("Message: ", r.Message);
  line("Timestamp: ", r.Timestamp);
  line("Adid: ", r.Adid);
  line("EventToken: ", r.EventToken);
  line("CallbackId: ", r.CallbackId);
  line("JsonResponse: ", r.JsonResponse);
}

// The lines every session report logs, under its headline.
void logSessionReport(const char* headline, const AdjustSessionReport& r) {
  Log::info(headline);
  line("Message: ", r.Message);
  line("Timestamp: ", r.Timestamp);
  line("Adid: ", r.Adid);
  line("JsonResponse: ", r.JsonResponse);
}

void logWillRetry(bool willRetry) {
  Log::info(std::string("WillRetry: ") + (willRetry ? "True" : "False"));
}

}  // namespace

// Replaces all tokens at once: a token absent from the new settings is gone afterwards, not kept
// from an earlier call.
void AdjustManager::applySettings(std::string_view settingsJson) {
  // Parsing with exceptions off gives a discarded value for malformed text. That is no object
  // either, so the call returns and the earlier tokens stay.
  nlohmann::json settings = nlohmann::json::parse(settingsJson, nullptr, false);
  if (!settings.is_object()) return;
  Tokens tokens;
  const std::string prefix = "adjustEventToken.";
  for (const auto& [key, value] : settings.items()) {
    if (!value.is_string()) continue;
    std::string token = value.get<std::string>();
    if (key == "adjustAppToken") {
      // A wrong form only causes a warning; the token is stored and used all the same.
      if (!tokenForm(token, 12))
        Log::warning(msg::kAppTokenForm);
      tokens.app = token;
    } else if (key.rfind(prefix, 0) == 0) {
      if (!tokenForm(token, 6))
        Log::warning(msg::format(msg::kEventTokenForm, {key}));
      // "adjustEventToken.app_start" is stored under "app_start". The name isn't compared with the
      // enumerations, so a misspelled one is kept but not found by tracking.
      tokens.events[key.substr(prefix.size())] = token;
    }
  }
  state().tokens = std::move(tokens);
}

// The reference lasts only while the state holds this SDK; don't keep it across setSdk or
// resetForTests.
AttributionSdk& AdjustManager::sdk() {
  State& s = state();
  if (!s.sdk)
    s.sdk = JavaVm::available() && JavaClass::exists("com.adjust.sdk.Adjust") ? makeAndroidAttributionSdk()
                                                                                : makeLoggingAttributionSdk();
  return *s.sdk;
}

// Only swaps the object. The new SDK gets no configuration until AdjustInitialize runs again.
void AdjustManager::setSdk(std::shared_ptr<AttributionSdk> sdk) {
  state().sdk = std::move(sdk);
}

// Clears the tokens as well as the SDK, so settings must be applied again afterwards.
void AdjustManager::resetForTests() {
  AdjustSwitch = true;
  state() = {};
}

// Doesn't look at AdjustSwitch and keeps no record of having run, so each call starts the SDK in
// use.
void AdjustManager::AdjustInitialize(const std::string& appToken, AdjustEnvironment environment,
                                     AdjustLogLevel logLevel) {
  AdjustConfig config;
  config.appToken = appToken;
  config.environment = environment;
  config.logLevel = logLevel;
  config.logHandler = [](const std::string& message) { Log::info(message); };
  config.receiver = "Adjust";
  config.eventSuccess = &EventSuccessCallback;
  config.eventFailure = &EventFailureCallback;
  config.sessionSuccess = &SessionSuccessCallback;
  config.sessionFailure = &SessionFailureCallback;
  config.deferredDeeplink = &DeferredDeeplinkCallback;
  config.attributionChanged = &AttributionChangedCallback;
  sdk().start(config);
  Log::info("adjust——————————————初始化");
}

void AdjustManager::AdjustInit() {
  if (!AdjustSwitch) return;
  // The SDK must be started before the loading event below is tracked.
  AdjustInitialize(state().tokens.app, AdjustEnvironment::Production, AdjustLogLevel::Suppress);
  // The ordered kind keeps insertion order, so the parameters reach the SDK in the order written
  // here.
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  params["TrackTime"] = MiscUtils::GetTimeStamp();
  // Without the event SDK there is no device id: JSON null, which becomes the parameter text "null".
  std::optional<std::string> deviceId = qnEventSdk::GetAndroidDeviceId();
  params["Deviceid"] = deviceId ? nlohmann::ordered_json(*deviceId) : nlohmann::ordered_json(nullptr);
  params["DeviceType"] = MiscUtils::GetAndroidDeviceType();
  // This is the text "null", not a JSON null; after track both arrive as the same parameter text.
  params["CreateTime"] = "null";
  params["ClientEnvironment"] = MiscUtils::GetCurrentPlatform();
  params["BuildVersion"] = MiscUtils::GetBuildVersion();
  params["RoleLevel"] = "null";
  params["CityLevel"] = "null";
  AdjustTrackEventByCallbackParameter(AdjustTrackEventEnum::GameLoadingEvent, params.dump());
}

void AdjustManager::AdjustTrackEventByCallbackParameter(AdjustTrackEventEnum event, const std::string& JsonValue) {
  int v = static_cast<int>(event);
  std::string name = nameOf(event);
  // 0 to 13 are the declared events. Another number, say 14, is named "14" and gets an empty
  // token, even if a setting exists for that name. The bound has to grow with the enumeration.
  track(v >= 0 && v <= 13 ? tokenOf(name) : std::string(), name, JsonValue);
}

void AdjustManager::AdjustTrackEventByNoviceCheckEventEnum(const std::string& enumStr, const std::string& JsonValue) {
  std::optional<AdjustNoviceCheckEventEnum> event = parseNoviceCheckEvent(enumStr);
  if (!event)
    throw std::invalid_argument(msg::format(msg::kTrackNoCheckpoint, {enumStr}));
  int v = static_cast<int>(*event);
  std::string name = nameOf(*event);
  // "0" and "NoviceGuide1001_1" both lead to the first checkpoint's token. "99" parses too, but
  // lies outside 0 to 17 and is tracked with an empty token.
  track(v >= 0 && v <= 17 ? tokenOf(name) : std::string(), name, JsonValue);
}

void AdjustManager::track(const std::string& token, const std::string& name, const std::string& JsonValue) {
  Log::info("adjust——————发送事件————————" + name + "————————JsonValue————————" + JsonValue);
  // Parsed before anything reaches the SDK: a value that is no JSON object tracks nothing.
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(JsonValue, nullptr, false);
  // Arrays, plain numbers and malformed text all end here; an empty object passes and tracks the
  // event without parameters.
  if (json.is_discarded() || !json.is_object())
    throw std::invalid_argument(msg::format(msg::kTrackNotObject, {name}));
  AdjustEvent event;
  event.token = token;
  // Strings are passed without quotes, other values as their JSON text: {"a":"x","b":5,"c":null}
  // gives a=x, b=5 and c=null.
  for (const auto& [key, value] : json.items())
    event.callbackParameters.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  sdk().trackEvent(event);
}

void AdjustManager::EventSuccessCallback(const AdjustEventReport& r) {
  logEventReport("Event tracked successfully!", r);
}

void AdjustManager::EventFailureCallback(const AdjustEventReport& r) {
  logEventReport("Event tracking failed!", r);
  // Only the failure handlers write this line, since retrying has no meaning for a success.
  logWillRetry(r.WillRetry);
}

void AdjustManager::SessionSuccessCallback(const AdjustSessionReport& r) {
  logSessionReport("Session tracked successfully!", r);
}

void AdjustManager::SessionFailureCallback(const AdjustSessionReport& r) {
  logSessionReport("Session tracking failed!", r);
  logWillRetry(r.WillRetry);
}

void AdjustManager::AttributionChangedCallback(const AdjustAttribution& a) {
  Log::info("Attribution changed!");
  line("Tracker name: ", a.trackerName);
  line("Tracker token: ", a.trackerToken);
  line("Network: ", a.network);
  line("Campaign: ", a.campaign);
  line("Adgroup: ", a.adgroup);
  line("Creative: ", a.creative);
  line("Click label: ", a.clickLabel);
  line("ADID: ", a.adid);
}

// Unlike the optional fields of the other reports, a missing link gets a line of its own.
void AdjustManager::DeferredDeeplinkCallback(const std::optional<std::string>& deeplink) {
  Log::info("Deferred deeplink reported!");
  if (deeplink)
    Log::info("Deeplink URL: " + *deeplink);
  else
    Log::info("Deeplink URL is null!");
}

}  // namespace korva::host
