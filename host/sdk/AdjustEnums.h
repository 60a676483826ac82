#pragma once
// The attribution bridge's enumerations: tracked events, tutorial checkpoints and callback keys.
#include <optional>
#include <span>
#include <string_view>

#include "host/sdk/AdEnums.h"

namespace korva::host {

enum class AdjustTrackEventEnum : int {
  app_start = 0,
  app_start_first,
  AdClickIntervalEvent,
  AdPlayEvent,
  AdCompleteEvent,
  GameLaunchEvent,
  GameLoadingEvent,
  GameEnterSceneEvent,
  LockFieldOfViewClickEvent,
  AddStaminaClickEvent,
  AddDiamondClickEvent,
  AddGoldClickEvent,
  AddMinionsClickEvent,
  BottomSwitchClickEvent,
};

// Tutorial checkpoints; scripts pass them by name.
enum class AdjustNoviceCheckEventEnum : int {
  NoviceGuide1001_1 = 0,
  NoviceGuide1002_1,
  NoviceGuide1002_2,
  NoviceGuide1002_3,
  NoviceGuide1003_1,
  NoviceGuide1003_2,
  NoviceGuide1003_3,
  NoviceGuide1004_1,
  NoviceGuide1004_2,
  NoviceGuide1004_3,
  NoviceGuide1005_1,
  NoviceGuide1005_2,
  NoviceGuide1006_1,
  NoviceGuide1007_1,
  NoviceGuide1007_2,
  NoviceGuide1008_1,
  NoviceGuide1008_2,
  NoviceGuide1008_3,
};

// The callback-parameter keys; a value's name is its text form.
enum class AdjustJsonKeyEnum : int {
  AdClickInterva = 0,
  AdPositionId,
  TrackTime,
  Deviceid,
  DeviceType,
  CreateTime,
  ClientEnvironment,
  BuildVersion,
  RoleLevel,
  CityLevel,
};

std::span<const NamedValue<AdjustTrackEventEnum>> adjustTrackEventValues();
std::span<const NamedValue<AdjustNoviceCheckEventEnum>> adjustNoviceCheckEventValues();
std::span<const NamedValue<AdjustJsonKeyEnum>> adjustJsonKeyValues();

// The name of a value, or its decimal text when it has none (as an enumeration's text form gives).
std::string nameOf(AdjustTrackEventEnum e);
std::string nameOf(AdjustNoviceCheckEventEnum e);
std::string_view nameOf(AdjustJsonKeyEnum e);
// A checkpoint by exact, case-sensitive name, or by a decimal number taken as the value itself.
std::optional<AdjustNoviceCheckEventEnum> parseNoviceCheckEvent(std::string_view text);

}  // namespace korva::host
