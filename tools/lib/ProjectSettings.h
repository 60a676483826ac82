#pragma once
// The settings of a game (korva.json "settings", `korva run --set`): the keys that exist, and the checks
// that the packer and the runner both make before anything reads a value.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace korva::tools {

// The settings keys a game may give: ProjectSetting's fields and those of the other components that
// read settings.
std::vector<std::string> knownSettingKeys();

// The problems of a settings object, one per key: a key that names no setting (with the closest known
// one) or a value that is not a single text, number or true/false ("\"settings.androidVersion\" must be a
// text, not an array"). `where` prefixes each key ("settings."). Reads no value deeper than the first
// level, so a value nested any depth costs nothing.
std::vector<std::string> settingsProblems(const nlohmann::json& settings, const std::string& where);

// How a JSON value is described in a message without writing it out: "the integer 7", "an array", ...
std::string describeJson(const nlohmann::json& value);

}  // namespace korva::tools
