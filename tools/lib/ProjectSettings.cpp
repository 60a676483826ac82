/*
 * Gathers the setting names from the host's own tables and checks a settings object against them.
 * Problems come back as message texts instead of being thrown, so the caller can report them
 * together with others.
 */
#include "tools/lib/ProjectSettings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/boot/ProjectSetting.h"
#include "host/boot/StartScene.h"
#include "host/sdk/JavaBridges.h"
#include "tools/lib/Cli.h"

namespace korva::tools {

namespace {
// What a setting takes, in the words of the messages.
std::string expectedOf(const std::string& key) {
  // This key is not looked up among the ProjectSetting fields, so it is answered first. Keys not
  // found there, and fields of other types, end at "a text".
  if (key == host::kScriptMemorySettingKey) return "a whole number of megabytes";
  for (const host::SettingFieldInfo& f : host::ProjectSetting::fieldInfos()) {
    if (f.name != key) continue;
    if (f.typeName == "bool") return "true or false";
    if (f.typeName == "int") return "a whole number";
    if (f.typeName == "UnpackMode") return "\"Debug\", \"Release\", 0 or 1";
    break;
  }
  return "a text";
}
}  // namespace

std::vector<std::string> knownSettingKeys() {
  std::vector<std::string> keys;
  for (const host::SettingFieldInfo& f : host::ProjectSetting::fieldInfos()) keys.emplace_back(f.name);
  for (std::string& k : host::sdkSettingKeys()) keys.push_back(std::move(k));
  keys.emplace_back(host::kScriptMemorySettingKey);
  return keys;
}

std::vector<std::string> settingsProblems(const nlohmann::json& settings, const std::string& where) {
  std::vector<std::string> problems;
  std::vector<std::string> known = knownSettingKeys();
  for (const auto& [key, value] : settings.items()) {
    // An unknown key is reported as such whatever its value. For a known key only objects and
    // arrays are refused; a single value of another kind, such as text for a whole number, is not
    // reported here.
    if (std::find(known.begin(), known.end(), key) == known.end())
      problems.push_back("unknown setting '" + key + "'" + didYouMean(key, known));
    else if (value.is_structured())
      problems.push_back("\"" + where + key + "\" must be " + expectedOf(key) + ", not " + describeJson(value));
  }
  return problems;
}

std::string describeJson(const nlohmann::json& v) {
  using json = nlohmann::json;
  // Only numbers are dumped, so the message stays short however large or deep the value is. The
  // parser stores 7 as unsigned and -7 as signed, so both integer kinds share a case.
  switch (v.type()) {
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "the integer " + v.dump();
    case json::value_t::number_float:
      return "the number " + v.dump();
    case json::value_t::object:
      return "an object";
    case json::value_t::array:
      return "an array";
    case json::value_t::string:
      return "a string";
    case json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    default:
      return "null";
  }
}

}  // namespace korva::tools
