/*
 * Exposes two Adjust enumerations to scripts by looping over their value lists, so the names
 * scripts see are those held in the lists.
 */
#include "host/sdk/wrap_AdjustEnums.h"

#include "binding/Class.h"
#include "host/sdk/AdjustEnums.h"

namespace korva::host {

void wrap_AdjustEnums(binding::State& s) {
  auto track = binding::beginEnum<AdjustTrackEventEnum>(s, "AdjustTrackEventEnum");
  for (const auto& v : adjustTrackEventValues()) track.value(v.name, v.value);
  auto key = binding::beginEnum<AdjustJsonKeyEnum>(s, "AdjustJsonKeyEnum");
  for (const auto& v : adjustJsonKeyValues()) key.value(v.name, v.value);
}

}  // namespace korva::host
