/*
 * Holds the name tables of the attribution enumerations and converts between values and names in
 * both directions. Event and checkpoint names are found by searching a table, callback keys by
 * using the value as an index. Parsing tries the checkpoint names first and then a decimal number,
 * so a number without a name still gives a value, which nameOf writes back as digits.
 */
#include "host/sdk/AdjustEnums.h"

#include <charconv>
#include <string>

namespace korva::host {

std::span<const NamedValue<AdjustTrackEventEnum>> adjustTrackEventValues() {
  using E = AdjustTrackEventEnum;
  // The names also serve as the last part of the "adjustEventToken.<name>" settings, so renaming a
  // row cuts the event off from its configured token.
  static const NamedValue<E> values[] = {
      {"app_start", E::app_start},
      {"app_start_first", E::app_start_first},
      {"AdClickIntervalEvent", E::AdClickIntervalEvent},
      {"AdPlayEvent", E::AdPlayEvent},
      {"AdCompleteEvent", E::AdCompleteEvent},
      {"GameLaunchEvent", E::GameLaunchEvent},
      {"GameLoadingEvent", E::GameLoadingEvent},
      {"GameEnterSceneEvent", E::GameEnterSceneEvent},
      {"LockFieldOfViewClickEvent", E::LockFieldOfViewClickEvent},
      {"AddStaminaClickEvent", E::AddStaminaClickEvent},
      {"AddDiamondClickEvent", E::AddDiamondClickEvent},
      {"AddGoldClickEvent", E::AddGoldClickEvent},
      {"AddMinionsClickEvent", E::AddMinionsClickEvent},
      {"BottomSwitchClickEvent", E::BottomSwitchClickEvent},
  };
  return values;
}

std::span<const NamedValue<AdjustNoviceCheckEventEnum>> adjustNoviceCheckEventValues() {
  using E = AdjustNoviceCheckEventEnum;
  static const NamedValue<E> values[] = {
      {"NoviceGuide1001_1", E::NoviceGuide1001_1}, {"NoviceGuide1002_1", E::NoviceGuide1002_1},
      {"NoviceGuide1002_2", E::NoviceGuide1002_2}, {"NoviceGuide1002_3", E::NoviceGuide1002_3},
      {"NoviceGuide1003_1", E::NoviceGuide1003_1}, {"NoviceGuide1003_2", E::NoviceGuide1003_2},
      {"NoviceGuide1003_3", E::NoviceGuide1003_3}, {"NoviceGuide1004_1", E::NoviceGuide1004_1},
      {"NoviceGuide1004_2", E::NoviceGuide1004_2}, {"NoviceGuide1004_3", E::NoviceGuide1004_3},
      {"NoviceGuide1005_1", E::NoviceGuide1005_1}, {"NoviceGuide1005_2", E::NoviceGuide1005_2},
      {"NoviceGuide1006_1", E::NoviceGuide1006_1}, {"NoviceGuide1007_1", E::NoviceGuide1007_1},
      {"NoviceGuide1007_2", E::NoviceGuide1007_2}, {"NoviceGuide1008_1", E::NoviceGuide1008_1},
      {"NoviceGuide1008_2", E::NoviceGuide1008_2}, {"NoviceGuide1008_3", E::NoviceGuide1008_3},
  };
  return values;
}

std::span<const NamedValue<AdjustJsonKeyEnum>> adjustJsonKeyValues() {
  using E = AdjustJsonKeyEnum;
  // Row order matters here: nameOf uses the enumerator's number as the row index. BuildVersion is
  // 7 and must stay in row 7, counted from 0.
  static const NamedValue<E> values[] = {
      {"AdClickInterva", E::AdClickInterva}, {"AdPositionId", E::AdPositionId},
      {"TrackTime", E::TrackTime},           {"Deviceid", E::Deviceid},
      {"DeviceType", E::DeviceType},         {"CreateTime", E::CreateTime},
      {"ClientEnvironment", E::ClientEnvironment}, {"BuildVersion", E::BuildVersion},
      {"RoleLevel", E::RoleLevel},           {"CityLevel", E::CityLevel},
  };
  return values;
}

namespace {
// Searches by value, so it doesn't depend on row order. A value without a row, such as 99, gives
// the text "99".
template <class E>
std::string named(std::span<const NamedValue<E>> values, E e) {
  for (const auto& v : values)
    if (v.value == e) return std::string(v.name);
  return std::to_string(static_cast<int>(e));
}
}  // namespace

std::string nameOf(AdjustTrackEventEnum e) {
  return named(adjustTrackEventValues(), e);
}

std::string nameOf(AdjustNoviceCheckEventEnum e) {
  return named(adjustNoviceCheckEventValues(), e);
}

std::string_view nameOf(AdjustJsonKeyEnum e) {
  // There is no range check and no fallback to digits: the value must be one of the declared keys,
  // 0 to 9.
  return adjustJsonKeyValues()[static_cast<size_t>(e)].name;
}

std::optional<AdjustNoviceCheckEventEnum> parseNoviceCheckEvent(std::string_view text) {
  for (const auto& v : adjustNoviceCheckEventValues())
    if (v.name == text) return v.value;
  // A number names the value itself, in range or not (as enumeration parsing does).
  std::string_view digits = text;
  // Only the copy used for the digit check loses its sign; text keeps it for the conversion below.
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  // Rejects empty text, a lone sign, a second sign as in "+-3", spaces and fractions. Past this
  // point text has at least one character, so text[0] can be read.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int value = 0;
  // from_chars accepts a leading minus but not a plus, so a plus is stepped over: "+3" is read
  // from the "3", "-3" from its sign.
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  // The digits may still exceed an int: "99999999999" fails here and names nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The enumeration is based on int, so the cast is defined for any int; callers must check the
  // range themselves.
  return static_cast<AdjustNoviceCheckEventEnum>(value);
}

}  // namespace korva::host
