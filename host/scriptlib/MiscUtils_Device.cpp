// MiscUtils: device, network and platform data.
#include "host/scriptlib/MiscUtils.h"

#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/platform/Device.h"
#include "engine/render/ParticleSystem.h"
#include "host/Messages.h"
#include "host/scriptlib/Hex.h"

namespace korva::host {

namespace {
TelephonyReader& telephony() {
  static TelephonyReader reader;
  return reader;
}
}  // namespace

std::string MiscUtils::GetDeviceMacAddress() {
  std::vector<NetworkInterface> list = Device::networkInterfaces();
  const NetworkInterface* chosen = nullptr;
  for (const auto& ni : list)
    if (ni.description == "en0") {
      chosen = &ni;
      break;
    }
  if (!chosen)
    for (const auto& ni : list)
      if (!ni.hardwareAddress.empty()) {
        chosen = &ni;
        break;
      }
  if (!chosen) return {};
  return toHex(chosen->hardwareAddress.data(), chosen->hardwareAddress.size(), "0123456789ABCDEF");
}

std::string MiscUtils::GetDeviceIMEI_IDFA() {
  try {
    const TelephonyReader& read = telephony();
    if (!read) return {};
    std::string ids = read(0).value_or("");
    std::optional<std::string> second = read(1);
    if (second && !second->empty()) ids += "," + *second;
    return ids;
  } catch (...) {
    return {};
  }
}

std::optional<std::string> MiscUtils::GetIP(int addressType) {
  if (addressType != 1 && addressType != 2)
    throw std::invalid_argument(msg::format(msg::kIpAddressType, {std::to_string(addressType)}));
  AddressFamily family = addressType == 1 ? AddressFamily::IPv4 : AddressFamily::IPv6;
  if (family == AddressFamily::IPv6 && !Device::supportsIPv6()) return std::nullopt;
  std::string last;
  for (const auto& ni : Device::networkInterfaces())
    for (const auto& address : ni.unicastAddresses)
      if (address.family == family) last = address.text;
  return last;
}

std::string MiscUtils::GetAndroidDeviceType() {
  return Device::deviceModel();
}

std::string MiscUtils::GetCurrentPlatform() {
  return "Android";
}

std::string MiscUtils::GetBuildVersion() {
  return Application::version();
}

bool MiscUtils::IsNetworkConnecting() {
  return Device::internetReachability() != NetworkReachability::NotReachable;
}

float MiscUtils::GetMillionFromByte(int64_t bytes) {
  return static_cast<float>(bytes) * 0x1p-20f;
}

void MiscUtils::SetParticleSystemStartColor(GameObject* go, Color color) {
  ParticleSystem::setStartColorOf(go, color);
}

void MiscUtils::setTelephonyReader(TelephonyReader reader) {
  telephony() = std::move(reader);
}

}  // namespace korva::host
