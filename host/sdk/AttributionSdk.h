#pragma once
// The attribution SDK as a platform: configure and start it, track events with callback parameters.
// On Android the service's Java SDK through the Java bridge; elsewhere a stub that logs each call.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korva::host {

enum class AdjustEnvironment { Sandbox, Production };
enum class AdjustLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

// What the SDK reports about a tracked event or session; a missing field is not logged.
struct AdjustEventReport {
  std::optional<std::string> Message, Timestamp, Adid, EventToken, CallbackId, JsonResponse;
  bool WillRetry = false;
};
struct AdjustSessionReport {
  std::optional<std::string> Message, Timestamp, Adid, JsonResponse;
  bool WillRetry = false;
};
struct AdjustAttribution {
  std::optional<std::string> trackerName, trackerToken, network, campaign, adgroup, creative, clickLabel, adid;
};

struct AdjustConfig {
  std::string appToken;
  AdjustEnvironment environment = AdjustEnvironment::Production;
  AdjustLogLevel logLevel = AdjustLogLevel::Info;
  std::function<void(const std::string&)> logHandler;
  // The report handlers with the name of the receiver the SDK delivers them through.
  std::string receiver = "Adjust";
  std::function<void(const AdjustEventReport&)> eventSuccess, eventFailure;
  std::function<void(const AdjustSessionReport&)> sessionSuccess, sessionFailure;
  std::function<void(const std::optional<std::string>&)> deferredDeeplink;
  std::function<void(const AdjustAttribution&)> attributionChanged;
};

struct AdjustEvent {
  std::string token;
  std::vector<std::pair<std::string, std::string>> callbackParameters;  // in the order added
};

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  // Starts the SDK with the configuration (again with a fresh one on a second call).
  virtual void start(const AdjustConfig& config) = 0;
  // Tracks one event.
  virtual void trackEvent(const AdjustEvent& event) = 0;
};

// The service's Java SDK through the Java bridge (the JVM must run and have the SDK's classes).
std::shared_ptr<AttributionSdk> makeAndroidAttributionSdk();
// Logs each call; used where there is no Java SDK.
std::shared_ptr<AttributionSdk> makeLoggingAttributionSdk();

}  // namespace korva::host
