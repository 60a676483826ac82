/*
 * Translates packaging modes to and from names and numbers, and to display names. The functions
 * all work from kValues, so a new mode needs one entry there.
 */
#include "host/boot/UnpackMode.h"

namespace korva::host {

namespace {
constexpr UnpackModeValue kValues[] = {
    {"Debug", UnpackMode::Debug, {"测试包"}},
    {"Release", UnpackMode::Release, {"正式包"}},
};
}  // namespace

std::span<const UnpackModeValue> unpackModeValues() {
  return kValues;
}

std::string_view unpackModeName(UnpackMode mode) {
  for (const auto& v : kValues)
    if (v.value == mode) return v.name;
  // Reached only for a value outside the table, such as a stray integer cast to the enumeration.
  return {};
}

std::string_view unpackModeAliasName(UnpackMode mode) {
  for (const auto& v : kValues)
    if (v.value == mode) return v.alias.AliasName;
  return {};
}

std::optional<UnpackMode> unpackModeFromName(std::string_view name) {
  // Case matters, and display names are not accepted.
  for (const auto& v : kValues)
    if (v.name == name) return v.value;
  return std::nullopt;
}

std::optional<UnpackMode> unpackModeFromInt(int64_t value) {
  // Widening the table's value instead of narrowing the input keeps 4294967296 from matching 0.
  for (const auto& v : kValues)
    if (static_cast<int64_t>(v.value) == value) return v.value;
  return std::nullopt;
}

}  // namespace korva::host
