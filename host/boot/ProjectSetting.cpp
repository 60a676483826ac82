#include "host/boot/ProjectSetting.h"

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"

namespace korva::host {

namespace {

constexpr SettingFieldInfo kFields[] = {
    {"localMode", "bool", "Use the local JSON configuration data instead of the served one"},
    {"showLog", "bool", "Print logs"},
    {"unpackMode", "UnpackMode", "Packaging mode of this build", true},
    {"androidVersion", "string", "Version number of the Android package"},
    {"androidBuild", "int", "Build number of the Android package"},
    {"iosVersion", "string", "Version number of the iOS package"},
    {"iosBuild", "string", "Build number of the iOS package"},
    {"packageVersion", "int", "Version number of the installed package"},
    {"commonResVer", "int", "Version of the common resources inside the installed package"},
    {"debugResHotURL", "string", "Test hot-update resource server (HTTP, path /LuaTest)"},
    {"debugConfigURL", "string", "Test JSON configuration folder (HTTPS, ends in /)"},
};

using Setter = std::function<void(ProjectSetting&)>;

[[noreturn]] void fail(const std::string& reason) {
  throw std::runtime_error("Failed to apply settings '" + std::string(ProjectSetting::kSettingsFileName) +
                           "': " + reason);
}

Setter setterFor(std::string_view field, const nlohmann::json& value) {
  auto wrongType = [&](std::string_view expected) {
    fail("field '" + std::string(field) + "' of ProjectSetting must be " + std::string(expected) + ", not " +
         value.dump());
  };
  auto boolean = [&](bool ProjectSetting::*member) -> Setter {
    if (!value.is_boolean()) wrongType("true or false");
    return [member, v = value.get<bool>()](ProjectSetting& s) { s.*member = v; };
  };
  auto integer = [&](int ProjectSetting::*member) -> Setter {
    if (!value.is_number_integer()) wrongType("a whole number");
    auto v = value.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      wrongType("a 32-bit number");
    return [member, v](ProjectSetting& s) { s.*member = static_cast<int>(v); };
  };
  auto text = [&](std::string ProjectSetting::*member) -> Setter {
    if (!value.is_string()) wrongType("a text");
    return [member, v = value.get<std::string>()](ProjectSetting& s) { s.*member = v; };
  };
  if (field == "localMode") return boolean(&ProjectSetting::localMode);
  if (field == "showLog") return boolean(&ProjectSetting::showLog);
  if (field == "unpackMode") {
    std::optional<UnpackMode> mode;
    if (value.is_string()) mode = unpackModeFromName(value.get<std::string>());
    if (value.is_number_integer()) mode = unpackModeFromInt(value.get<int64_t>());
    if (!mode) wrongType("\"Debug\", \"Release\", 0 or 1");
    return [v = *mode](ProjectSetting& s) { s.unpackMode = v; };
  }
  if (field == "androidVersion") return text(&ProjectSetting::androidVersion);
  if (field == "androidBuild") return integer(&ProjectSetting::androidBuild);
  if (field == "iosVersion") return text(&ProjectSetting::iosVersion);
  if (field == "iosBuild") return text(&ProjectSetting::iosBuild);
  if (field == "packageVersion") return integer(&ProjectSetting::packageVersion);
  if (field == "commonResVer") return integer(&ProjectSetting::commonResVer);
  if (field == "debugResHotURL") return text(&ProjectSetting::debugResHotURL);
  if (field == "debugConfigURL") return text(&ProjectSetting::debugConfigURL);
  fail("ProjectSetting has no field '" + std::string(field) + "'");
}

}  // namespace

void ProjectSetting::registerType() {
  if (!ComponentRegistry::find(kTypeName)) ComponentRegistry::add<ProjectSetting>();
}

std::span<const SettingFieldInfo> ProjectSetting::fieldInfos() {
  return kFields;
}

void ProjectSetting::applySettings(std::string_view settingsJson) {
  nlohmann::json doc = nlohmann::json::parse(settingsJson, nullptr, false);
  if (doc.is_discarded()) fail("not valid JSON");
  if (!doc.is_object()) fail("the text is not a JSON object");
  auto section = doc.find(kTypeName);
  if (section == doc.end()) return;
  if (!section->is_object()) fail("\"ProjectSetting\" is not a JSON object");
  // Check every field before changing any, so a bad file leaves the component as it was.
  std::vector<Setter> setters;
  for (const auto& [field, value] : section->items()) setters.push_back(setterFor(field, value));
  for (const auto& set : setters) set(*this);
}

void ProjectSetting::Awake() {
  SceneManager::DontDestroyOnLoad(gameObject());
}

}  // namespace korva::host
