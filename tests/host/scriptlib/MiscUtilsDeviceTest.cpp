// Device and platform data, over a fake device.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/platform/Device.h"
#include "host/scriptlib/MiscUtils.h"

namespace korva::host {
namespace {

// Checks the device and platform queries of MiscUtils against a fake device whose answers each
// test sets. The fixture installs the fake as the static device source before a test and takes it
// out afterwards. The device and the fixture share one fake object, so a changed field shows in
// the next query without installing anything again. The telephony reader is separate state, set
// through MiscUtils and cleared in the same teardown.
struct FakeDevice : DeviceSource {
  std::vector<NetworkInterface> list;
  bool ipv6 = true;
  NetworkReachability reach = NetworkReachability::NotReachable;
  std::vector<NetworkInterface> networkInterfaces() override { return list; }
  bool supportsIPv6() override { return ipv6; }
  std::string deviceModel() override { return "SM-G9910"; }
  NetworkReachability internetReachability() override { return reach; }
};

NetworkInterface iface(std::string description, std::vector<uint8_t> mac,
                       std::vector<IpAddress> addresses = {}) {
  NetworkInterface ni;
  // The assignment runs right to left: the parameter is moved into description and name then
  // copies it, so both hold the same text.
  ni.name = ni.description = std::move(description);
  ni.hardwareAddress = std::move(mac);
  ni.unicastAddresses = std::move(addresses);
  ni.up = true;
  return ni;
}

class MiscUtilsDevice : public ::testing::Test {
 protected:
  void SetUp() override { Device::setSource(fake); }
  void TearDown() override {
    Device::setSource(nullptr);
    MiscUtils::setTelephonyReader({});
  }
  std::shared_ptr<FakeDevice> fake = std::make_shared<FakeDevice>();
};

TEST_F(MiscUtilsDevice, MacAddressPrefersEn0ThenTheFirstNonEmpty) {
  const std::vector<uint8_t> a{0x02, 0xfc, 0x00, 0x0a, 0xbc, 0xde}, b{0xa4, 0x5e, 0x60, 0x01, 0x02, 0x03};
  // In the second row lo is passed over for having no bytes, and wlan0 beats eth0 by coming first.
  // The fourth row separates preference from fallback: en0 exists, so its empty address counts
  // although wlan0 has six bytes.
  struct Case {
    const char* what;
    std::vector<NetworkInterface> list;
    const char* expected;
  } cases[] = {
      {"none", {}, ""},
      {"first non-empty", {iface("lo", {}), iface("wlan0", a), iface("eth0", b)}, "02FC000ABCDE"},
      {"en0 wins", {iface("wlan0", a), iface("en0", b)}, "A45E60010203"},
      {"en0 wins even empty", {iface("wlan0", a), iface("en0", {})}, ""},
      {"no address anywhere", {iface("lo", {}), iface("tun0", {})}, ""},
  };
  for (const auto& c : cases) {
    fake->list = c.list;
    EXPECT_EQ(MiscUtils::GetDeviceMacAddress(), c.expected) << c.what;
  }
}

TEST_F(MiscUtilsDevice, IpIsTheLastUnicastAddressOfTheFamily) {
  fake->list = {
      iface("lo", {}, {{AddressFamily::IPv4, "127.0.0.1"}, {AddressFamily::IPv6, "::1"}}),
      iface("wlan0", {}, {{AddressFamily::IPv4, "192.168.1.9"}, {AddressFamily::IPv6, "fe80::1%3"}}),
      iface("rmnet0", {}, {{AddressFamily::IPv4, "10.0.0.7"}})};
  EXPECT_EQ(MiscUtils::GetIP(1), "10.0.0.7");
  EXPECT_EQ(MiscUtils::GetIP(2), "fe80::1%3");
  fake->list.resize(1);
  fake->list[0].unicastAddresses.resize(1);
  EXPECT_EQ(MiscUtils::GetIP(2), "");
  fake->ipv6 = false;
  EXPECT_EQ(MiscUtils::GetIP(2), std::nullopt);
  EXPECT_THROW(MiscUtils::GetIP(0), std::invalid_argument);
  EXPECT_THROW(MiscUtils::GetIP(3), std::invalid_argument);
}

TEST_F(MiscUtilsDevice, TelephonyIdentifiersOrTheEmptyText) {
  EXPECT_EQ(MiscUtils::GetDeviceIMEI_IDFA(), "");  // no telephony bridge on this platform
  MiscUtils::setTelephonyReader([](int slot) -> std::optional<std::string> {
    if (slot == 0) return "861234567890123";
    return std::nullopt;
  });
  EXPECT_EQ(MiscUtils::GetDeviceIMEI_IDFA(), "861234567890123");
  // Slots 0 and 1 are asked and their answers joined by a comma; a slot without a value, like slot
  // 1 above, adds no comma.
  MiscUtils::setTelephonyReader(
      [](int slot) -> std::optional<std::string> { return "86000000000000" + std::to_string(slot); });
  EXPECT_EQ(MiscUtils::GetDeviceIMEI_IDFA(), "860000000000000,860000000000001");
  MiscUtils::setTelephonyReader(
      [](int) -> std::optional<std::string> { throw std::runtime_error("no permission"); });
  EXPECT_EQ(MiscUtils::GetDeviceIMEI_IDFA(), "");
}

TEST_F(MiscUtilsDevice, PlatformFacts) {
  EXPECT_EQ(MiscUtils::GetAndroidDeviceType(), "SM-G9910");
  EXPECT_EQ(MiscUtils::GetCurrentPlatform(), "Android");
  // The version is global and the fixture does not restore it, so the test does.
  std::string saved = Application::s.version;
  Application::s.version = "2.3.4";
  EXPECT_EQ(MiscUtils::GetBuildVersion(), "2.3.4");
  Application::s.version = saved;
  EXPECT_FALSE(MiscUtils::IsNetworkConnecting());
  fake->reach = NetworkReachability::ReachableViaCarrierDataNetwork;
  EXPECT_TRUE(MiscUtils::IsNetworkConnecting());
  fake->reach = NetworkReachability::ReachableViaLocalAreaNetwork;
  EXPECT_TRUE(MiscUtils::IsNetworkConnecting());
  // 3 << 19 is 1572864, or 1.5 times 1048576, so the divisor is 2^20 and not 10^6.
  EXPECT_EQ(MiscUtils::GetMillionFromByte(3 << 19), 1.5f);
  EXPECT_EQ(MiscUtils::GetMillionFromByte(-(int64_t(1) << 40)), -1048576.f);
}

}  // namespace
}  // namespace korva::host
