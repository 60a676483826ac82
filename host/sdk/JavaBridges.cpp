/*
 * Starts the JVM and, once it runs, installs two Java-backed hooks for the script side: an
 * activity that installs packages and a reader for a slot's IMEI. Both fetch the current activity
 * on each call instead of holding one, so they can be installed before an activity exists.
 * Separately, the settings JSON supplies the event endpoint here and is passed on whole to
 * AdjustManager for its own keys.
 */
#include "host/sdk/JavaBridges.h"

#include <nlohmann/json.hpp>

#include "engine/android/AndroidPlayer.h"
#include "engine/android/JavaVm.h"
#include "engine/core/Log.h"
#include "host/Messages.h"
#include "host/scriptlib/GameActivity.h"
#include "host/scriptlib/MiscUtils.h"
#include "host/sdk/AdjustManager.h"
#include "host/sdk/qnEventSdk.h"

namespace korva::host {

namespace {
// The game's activity reached through the Java bridge.
class JavaGameActivity final : public GameActivity {
 public:
  void installApk(const std::string& path) override {
    JavaObject activity = AndroidPlayer::currentActivity();
    if (!activity) throw std::runtime_error(msg::format(msg::kInstallNoActivity, {path}));
    activity.call("installApk", JavaClass("java.io.File").newObject(path));
  }
};

// The telephony service's "getImei" of a slot; any Java failure throws.
std::optional<std::string> readImei(int slot) {
  JavaObject activity = AndroidPlayer::currentActivity();
  if (!activity) throw std::runtime_error("no activity");
  JavaObject phone = activity.call<JavaObject>("getSystemService", "phone");
  if (!phone) throw std::runtime_error("no telephony service");
  std::optional<std::string> imei = phone.call<std::optional<std::string>>("getImei", slot);
  // An empty IMEI is folded into nullopt, so callers have one form of "no value" to test; a
  // missing activity or service throws instead.
  if (imei && imei->empty()) return std::nullopt;
  return imei;
}
}  // namespace

void installActivityBridges() {
  setCurrentGameActivity(std::make_shared<JavaGameActivity>());
  MiscUtils::setTelephonyReader(&readImei);
}

bool startJavaBridges(const std::string& classPath) {
  JavaVmOptions options;
  options.classPath = classPath;
  std::string error;
  // The hooks go in only after a successful start; on failure the previously set activity and
  // reader stay in place.
  if (!JavaVm::start(options, &error)) {
    Log::error(error);
    return false;
  }
  installActivityBridges();
  Log::info("korva: Java bridge started with class path " + classPath);
  return true;
}

std::vector<std::string> sdkSettingKeys() {
  std::vector<std::string> keys = {"eventDomain", "adjustAppToken"};
  for (const auto& v : adjustTrackEventValues()) keys.push_back("adjustEventToken." + std::string(v.name));
  for (const auto& v : adjustNoviceCheckEventValues()) keys.push_back("adjustEventToken." + std::string(v.name));
  return keys;
}

void applySdkSettings(std::string_view settingsJson) {
  // With exceptions off, malformed text parses to a discarded value, which is no object, so bad
  // input leaves both the endpoint and the attribution settings untouched.
  nlohmann::json settings = nlohmann::json::parse(settingsJson, nullptr, false);
  if (!settings.is_object()) return;
  // An absent or non-string value keeps the current endpoint. It must be applied before
  // qnEventSdk::Initialize, which hands the endpoint over once.
  if (auto it = settings.find("eventDomain"); it != settings.end() && it->is_string())
    qnEventSdk::eventDomain = it->get<std::string>();
  AdjustManager::applySettings(settingsJson);
}

}  // namespace korva::host
