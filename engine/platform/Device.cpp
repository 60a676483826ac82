/*
 * Reads network interfaces, IPv6 support and the model name from Linux, and derives reachability
 * from the interface list. The static Device calls forward to one replaceable DeviceSource, which
 * starts as the live one; the live source keeps no results, so each call asks the system again.
 * Reachability goes from Device to the source, whose default passes its own interface list back to
 * Device::reachabilityOf, so a substitute that only lists interfaces gets the same rule.
 */
#include "engine/platform/Device.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string_view>

namespace korva {

namespace {

// getifaddrs gives one entry per address, so a name can recur; this merges those entries while
// keeping first-seen order. The returned reference holds only until the next new name, since
// emplace_back may move the list.
NetworkInterface& interfaceNamed(std::vector<NetworkInterface>& list, const char* name) {
  for (auto& ni : list)
    if (ni.name == name) return ni;
  NetworkInterface& ni = list.emplace_back();
  ni.name = name;
  ni.description = name;
  return ni;
}

// The caller must pass an IPv4 or IPv6 address, because whatever isn't AF_INET is read as IPv6. An
// empty result means the conversion failed, and the caller then drops the address.
std::string addressText(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    if (!inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) return {};
    return buf;
  }
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
  if (!inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf)) return {};
  std::string text = buf;
  // Two appends: GCC 12 at -O3 misreads "%" + std::to_string(...) as an overlapping copy.
  if (in6->sin6_scope_id != 0) {
    text += '%';
    text += std::to_string(in6->sin6_scope_id);
  }
  return text;
}

std::string firstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  // A missing or empty file gives an empty string, which deviceModel takes as a cue to try its
  // next source.
  if (!in || !std::getline(in, line)) return {};
  // Device-tree strings end in NUL; DMI strings in spaces.
  while (!line.empty() && (line.back() == '\0' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

class LiveDeviceSource : public DeviceSource {
 public:
  std::vector<NetworkInterface> networkInterfaces() override {
    std::vector<NetworkInterface> list;
    ifaddrs* head = nullptr;
    // A failed call gives an empty list, which reachabilityOf turns into NotReachable.
    if (getifaddrs(&head) != 0) return list;
    for (ifaddrs* a = head; a; a = a->ifa_next) {
      if (!a->ifa_name) continue;
      // Registered before the address check, so an interface without an address is still listed.
      NetworkInterface& ni = interfaceNamed(list, a->ifa_name);
      ni.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
      ni.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
      if (!a->ifa_addr) continue;
      int family = a->ifa_addr->sa_family;
      if (family == AF_PACKET) {
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        // sll_addr has room for 8 bytes, so the reported length is capped to keep the copy inside
        // it; an Ethernet address uses 6.
        std::vector<uint8_t> mac(ll->sll_addr, ll->sll_addr + std::min<size_t>(ll->sll_halen, 8));
        // The kernel gives loopback and some virtual devices an all-zero address: that is no address.
        if (std::any_of(mac.begin(), mac.end(), [](uint8_t b) { return b != 0; }))
          ni.hardwareAddress = std::move(mac);
      } else if (family == AF_INET || family == AF_INET6) {
        std::string text = addressText(a->ifa_addr);
        if (!text.empty())
          ni.unicastAddresses.push_back(
              {family == AF_INET ? AddressFamily::IPv4 : AddressFamily::IPv6, std::move(text)});
      }
    }
    freeifaddrs(head);
    return list;
  }

  bool supportsIPv6() override {
    // Creating the socket is the whole test: nothing is sent, and the descriptor is closed at
    // once.
    int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
  }

  std::string deviceModel() override {
    for (const char* path : {"/sys/class/dmi/id/product_name", "/proc/device-tree/model"}) {
      std::string model = firstLine(path);
      if (!model.empty()) return model;
    }
    // With neither file usable, the name is built from the kernel and machine, such as "Linux
    // x86_64".
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.machine;
  }
};

std::shared_ptr<DeviceSource>& current() {
  // Built on first use, so it is ready even when called during another file's static
  // initialisation.
  static std::shared_ptr<DeviceSource> source = std::make_shared<LiveDeviceSource>();
  return source;
}

// Rejects loopback and link-local addresses by their text prefix. The IPv6 prefixes are matched in
// lower case, the form inet_ntop writes. Private network addresses pass.
bool routable(const IpAddress& a) {
  std::string_view t = a.text;
  if (a.family == AddressFamily::IPv4) return !t.starts_with("127.") && !t.starts_with("169.254.");
  return t != "::1" && !t.starts_with("fe80:") && !t.starts_with("fe80%");
}

bool carrierName(std::string_view name) {
  for (std::string_view prefix : {"rmnet", "ccmni", "wwan", "pdp"})
    if (name.starts_with(prefix)) return true;
  return false;
}

}  // namespace

NetworkReachability DeviceSource::internetReachability() {
  return Device::reachabilityOf(networkInterfaces());
}

std::vector<NetworkInterface> Device::networkInterfaces() {
  return current()->networkInterfaces();
}

bool Device::supportsIPv6() {
  return current()->supportsIPv6();
}

std::string Device::deviceModel() {
  return current()->deviceModel();
}

NetworkReachability Device::internetReachability() {
  return current()->internetReachability();
}

void Device::setSource(std::shared_ptr<DeviceSource> source) {
  current() = source ? std::move(source) : std::make_shared<LiveDeviceSource>();
}

NetworkReachability Device::reachabilityOf(const std::vector<NetworkInterface>& interfaces) {
  bool carrier = false;
  for (const auto& ni : interfaces) {
    if (!ni.up || ni.loopback) continue;
    // An interface with no addresses is skipped here too, as none_of is true for an empty list.
    if (std::none_of(ni.unicastAddresses.begin(), ni.unicastAddresses.end(), routable)) continue;
    // A non-carrier interface decides at once, while a carrier one is only remembered, so list
    // order doesn't matter: rmnet0 and wlan0 both routable give local area, but if wlan0 has only
    // a link-local address the answer is carrier.
    if (!carrierName(ni.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    carrier = true;
  }
  return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

}  // namespace korva
