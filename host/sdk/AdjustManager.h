#pragma once
// The attribution integration: starts the attribution SDK with the game's app token, logs what it
// reports, and tracks the scripts' events with their JSON object as callback parameters.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/sdk/AdjustEnums.h"
#include "host/sdk/AttributionSdk.h"

namespace korva::host {

class AdjustManager {
 public:
  static inline bool AdjustSwitch = true;  // AdjustInit does nothing when false

  // Starts the SDK in production with its logging suppressed and tracks the loading event, if AdjustSwitch.
  static void AdjustInit();
  // Configures the SDK (log handler, the six report handlers for the receiver "Adjust") and starts it.
  static void AdjustInitialize(const std::string& appToken, AdjustEnvironment environment, AdjustLogLevel logLevel);
  // Tracks one event with the members of the JSON object JsonValue as callback parameters; throws
  // std::invalid_argument when JsonValue is no JSON object (nothing is tracked then).
  static void AdjustTrackEventByCallbackParameter(AdjustTrackEventEnum event, const std::string& JsonValue);
  // The same for a tutorial checkpoint named by text (or number); throws std::invalid_argument for a
  // text that names no checkpoint.
  static void AdjustTrackEventByNoviceCheckEventEnum(const std::string& enumStr, const std::string& JsonValue);

  // The report handlers: each logs the report, a line per present field.
  static void EventSuccessCallback(const AdjustEventReport& report);
  static void EventFailureCallback(const AdjustEventReport& report);
  static void SessionSuccessCallback(const AdjustSessionReport& report);
  static void SessionFailureCallback(const AdjustSessionReport& report);
  static void AttributionChangedCallback(const AdjustAttribution& attribution);

  // The deployment values: the app token and the event token of each event and checkpoint, read from
  // the settings "adjustAppToken", "adjustEventToken.<event name>" (text values of a JSON object).
  static void applySettings(std::string_view settingsJson);
  // The attribution SDK in use: the Java SDK when the Java bridge runs with its classes, else the
  // logging stub (chosen on first use).
  static AttributionSdk& sdk();
  // Replaces the attribution SDK (nullptr: chosen again on next use).
  static void setSdk(std::shared_ptr<AttributionSdk> sdk);
  // Back to the values at start (tests).
  static void resetForTests();

 private:
  static void DeferredDeeplinkCallback(const std::optional<std::string>& deeplink);
  static void track(const std::string& token, const std::string& name, const std::string& JsonValue);
};

}  // namespace korva::host
