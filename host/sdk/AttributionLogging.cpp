// The desktop side of the attribution SDK: logs what the SDK would be given. The service's
// server-to-server interface is not spoken from here: it needs a per-app secret and the device's
// advertising identifiers, and a desktop run is no install to attribute.
#include "engine/core/Log.h"
#include "host/sdk/AttributionSdk.h"

namespace korva::host {

namespace {
class LoggingAttributionSdk final : public AttributionSdk {
 public:
  void start(const AdjustConfig& config) override {
    Log::info(std::string("adjust stub: start in ") +
              (config.environment == AdjustEnvironment::Production ? "production" : "sandbox") +
              (config.appToken.empty() ? " without an app token" : ""));
  }
  void trackEvent(const AdjustEvent& event) override {
    std::string line = "adjust stub: track event '" + event.token + "'";
    for (const auto& [key, value] : event.callbackParameters) line += " " + key + "=" + value;
    Log::info(line);
  }
};
}  // namespace

std::shared_ptr<AttributionSdk> makeLoggingAttributionSdk() {
  return std::make_shared<LoggingAttributionSdk>();
}

}  // namespace korva::host
