#pragma once
// Device facts the platform reports: network interfaces and addresses, model name, reachability.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva {

enum class AddressFamily { IPv4, IPv6 };

struct IpAddress {
  AddressFamily family = AddressFamily::IPv4;
  // Text form: dotted quad, or RFC 5952 IPv6 with "%<zone index>" for scoped addresses.
  std::string text;
};

struct NetworkInterface {
  std::string name;  // kernel name, e.g. "eth0"
  // What the platform calls the interface; the kernel name on Linux and Android.
  std::string description;
  // Hardware (MAC) address bytes; empty when the interface has none (loopback, tunnels).
  std::vector<uint8_t> hardwareAddress;
  std::vector<IpAddress> unicastAddresses;
  bool up = false;  // administratively up and running
  bool loopback = false;
};

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

// Where device facts come from. The live source reads the operating system; a player for another
// platform, or a test, installs its own.
class DeviceSource {
 public:
  virtual ~DeviceSource() = default;
  // Every interface in the platform's order.
  virtual std::vector<NetworkInterface> networkInterfaces() = 0;
  virtual bool supportsIPv6() = 0;
  virtual std::string deviceModel() = 0;
  // Defaults to the rule of Device::reachabilityOf over networkInterfaces().
  virtual NetworkReachability internetReachability();
};

class Device {
 public:
  // The network interfaces of the device, in the platform's order.
  static std::vector<NetworkInterface> networkInterfaces();
  // True when the system can open IPv6 sockets.
  static bool supportsIPv6();
  // The device model name.
  static std::string deviceModel();
  // How the internet can be reached right now.
  static NetworkReachability internetReachability();
  // Replaces the source of device facts; nullptr restores the live one.
  static void setSource(std::shared_ptr<DeviceSource> source);
  // Reachability as derived from interfaces: an up, non-loopback interface with a routable address
  // reaches the internet; mobile-data interface names ("rmnet", "ccmni", "wwan", "pdp") count as carrier.
  static NetworkReachability reachabilityOf(const std::vector<NetworkInterface>& interfaces);
};

}  // namespace korva
