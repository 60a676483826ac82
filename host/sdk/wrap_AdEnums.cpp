/*
 * Gives scripts three ad enumerations, each filled by looping over its own value list, so an entry
 * added to a list reaches scripts with no change here.
 */
#include "host/sdk/wrap_AdEnums.h"

#include "binding/Class.h"
#include "host/sdk/AdEnums.h"

namespace korva::host {

void wrap_AdEnums(binding::State& s) {
  auto type = binding::beginEnum<AdTypeEnum>(s, "AdTypeEnum");
  for (const auto& v : adTypeValues()) type.value(v.name, v.value);
  auto pos = binding::beginEnum<AdPosIdEnum>(s, "AdPosIdEnum");
  for (const auto& v : adPosIdValues()) pos.value(v.name, v.value);
  auto callback = binding::beginEnum<AdCallbackIdEnum>(s, "AdCallbackIdEnum");
  for (const auto& v : adCallbackIdValues()) callback.value(v.name, v.value);
}

}  // namespace korva::host
