#pragma once
// The packaging mode of a build, with the display names an editor shows for its values.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korva::host {

enum class UnpackMode : int32_t {
  Debug = 0,    // test package
  Release = 1,  // release package
};

// Display name of an enumeration value.
struct AliasNameAttribute {
  std::string_view AliasName;
};

// Marks a field whose enumeration values an editor shows by their display names.
struct UseAliasNameAttribute {};

struct UnpackModeValue {
  std::string_view name;
  UnpackMode value;
  AliasNameAttribute alias;
};

// Every UnpackMode value with its name and display name, in declaration order.
std::span<const UnpackModeValue> unpackModeValues();
// The name of a value ("Debug", "Release").
std::string_view unpackModeName(UnpackMode mode);
// The display name of a value.
std::string_view unpackModeAliasName(UnpackMode mode);
// The value of a name; nullopt for an unknown one.
std::optional<UnpackMode> unpackModeFromName(std::string_view name);
// The value of a number; nullopt for a number that names no value.
std::optional<UnpackMode> unpackModeFromInt(int64_t value);

}  // namespace korva::host
