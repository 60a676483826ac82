/*
 * Tests Device against three kinds of input: the machine's real interfaces, hand-made interface
 * lists and a fake source. The live test needs a system with /sys/class/net, and the interfaces
 * must stay the same while it reads both lists. The source is shared by all Device calls, so the
 * test that replaces it also puts the live one back.
 */
#include "engine/platform/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace korva {
namespace {

// The line comes back without its newline; a file that cannot be opened gives an empty string.
std::string readLine(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

// Writes the bytes in the form the kernel's address file uses, lower-case hex pairs joined by
// colons: {0x02, 0xab} becomes 02:ab. No bytes give an empty string.
std::string macText(const std::vector<uint8_t>& mac) {
  std::string out;
  // Room for the longest piece: a colon, two digits and the terminator.
  char buf[4];
  for (size_t i = 0; i < mac.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? ":%02x" : "%02x", mac[i]);
    out += buf;
  }
  return out;
}

// The live readings agree with what the kernel shows under /sys/class/net.
TEST(Device, LiveInterfacesMatchTheKernelsList) {
  std::vector<NetworkInterface> list = Device::networkInterfaces();
  std::set<std::string> names;
  // A set would swallow a repeated name and still equal the kernel's, so duplicates are caught at
  // the insert.
  for (const auto& ni : list) EXPECT_TRUE(names.insert(ni.name).second) << "listed twice: " << ni.name;

  std::set<std::string> kernel;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net"))
    kernel.insert(entry.path().filename().string());
  EXPECT_EQ(names, kernel);

  for (const auto& ni : list) {
    SCOPED_TRACE(ni.name);
    EXPECT_EQ(ni.description, ni.name);
    std::string sysMac = readLine(std::filesystem::path("/sys/class/net") / ni.name / "address");
    // Some interfaces, such as loopback, show an address of zeros only. Nothing but 0 and : is
    // then found, and Device must report no hardware address.
    bool zero = sysMac.empty() || sysMac.find_first_not_of("0:") == std::string::npos;
    EXPECT_EQ(macText(ni.hardwareAddress), zero ? "" : sysMac);
    if (ni.loopback) {
      auto has = [&](std::string_view text) {
        return std::any_of(ni.unicastAddresses.begin(), ni.unicastAddresses.end(),
                           [&](const IpAddress& a) { return a.text == text; });
      };
      EXPECT_TRUE(has("127.0.0.1"));
    }
  }
  EXPECT_FALSE(Device::deviceModel().empty());
}

TEST(Device, ReachabilityFollowsUpRoutableInterfaces) {
  auto iface = [](std::string name, bool up, std::vector<IpAddress> addresses, bool loopback = false) {
    NetworkInterface ni;
    ni.name = ni.description = std::move(name);
    ni.up = up;
    ni.loopback = loopback;
    ni.unicastAddresses = std::move(addresses);
    return ni;
  };
  const IpAddress lan{AddressFamily::IPv4, "192.168.1.20"};
  const IpAddress v6{AddressFamily::IPv6, "2001:db8::5"};
  const IpAddress linkLocal{AddressFamily::IPv6, "fe80::1%2"};
  const IpAddress autoIp{AddressFamily::IPv4, "169.254.3.4"};
  // An interface counts only when it is up, is not loopback and has an address beyond link-local.
  // The eth0 and rmnet0 cases differ in nothing but the name, so the name alone must tell carrier
  // data from a local network. When both are usable, the local network wins whatever the list
  // order.
  struct Case {
    const char* what;
    std::vector<NetworkInterface> list;
    NetworkReachability expected;
  } cases[] = {
      {"nothing", {}, NetworkReachability::NotReachable},
      {"loopback only",
       {iface("lo", true, {{AddressFamily::IPv4, "127.0.0.1"}}, true)},
       NetworkReachability::NotReachable},
      {"wired", {iface("eth0", true, {lan})}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {"IPv6 only", {iface("wlan0", true, {v6})}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {"down", {iface("eth0", false, {lan})}, NetworkReachability::NotReachable},
      {"link-local only", {iface("eth0", true, {linkLocal, autoIp})}, NetworkReachability::NotReachable},
      {"mobile data", {iface("rmnet0", true, {lan})}, NetworkReachability::ReachableViaCarrierDataNetwork},
      {"mobile data and wifi",
       {iface("rmnet0", true, {lan}), iface("wlan0", true, {lan})},
       NetworkReachability::ReachableViaLocalAreaNetwork},
  };
  for (const auto& c : cases) EXPECT_EQ(Device::reachabilityOf(c.list), c.expected) << c.what;
}

TEST(Device, AnInstalledSourceReplacesTheLiveOneUntilReset) {
  struct Fake : DeviceSource {
    std::vector<NetworkInterface> networkInterfaces() override { return {}; }
    bool supportsIPv6() override { return false; }
    std::string deviceModel() override { return "Pixel Fake"; }
  };
  Device::setSource(std::make_shared<Fake>());
  EXPECT_EQ(Device::deviceModel(), "Pixel Fake");
  EXPECT_TRUE(Device::networkInterfaces().empty());
  // Reachability must come from the fake's empty list, not from the machine's real network.
  EXPECT_EQ(Device::internetReachability(), NetworkReachability::NotReachable);
  // Null brings back the live source; without this, later tests in the program would still read
  // the fake.
  Device::setSource(nullptr);
  EXPECT_FALSE(Device::networkInterfaces().empty());  // at least the loopback interface
}

}  // namespace
}  // namespace korva
