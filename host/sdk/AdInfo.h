#pragma once
// What an ad event reports: the ad kind, the provider number and the provider's placement identifier.
#include <optional>
#include <string>

namespace korva::host {

struct AdInfo {
  int adType = 0;
  int adProviderType = 0;
  std::optional<std::string> adPlacementId;  // missing when the SDK gave none

  // "{adType:1,adProviderType:28,adPlacementId:abc}"; a missing placement is written as nothing.
  std::string ToString() const;
};

}  // namespace korva::host
