/*
 * Builds the one-line text form of an ad record, without quoting or escaping.
 */
#include "host/sdk/AdInfo.h"

namespace korva::host {

std::string AdInfo::ToString() const {
  return "{adType:" + std::to_string(adType) + ",adProviderType:" + std::to_string(adProviderType) +
         ",adPlacementId:" + adPlacementId.value_or("") + "}";
}

}  // namespace korva::host
