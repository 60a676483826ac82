#include "host/boot/ProjectSetting.h"

#include <charconv>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "host/Messages.h"

namespace korva::host {

namespace {

// These entries only describe the fields. A new field also needs a branch in setterFor, or
// applySettings skips its key as one that belongs elsewhere.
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

// Values given on a command line arrive as text: a whole number or true/false written as text is read
// too. Text fields take only text, so a build number keeps its kind (androidBuild a number, iosBuild text).
std::optional<int64_t> wholeNumber(const nlohmann::json& value) {
  // A JSON 12 is taken here; 12.0 is stored as a floating-point number, is no string either, and
  // so gives nothing.
  if (value.is_number_integer()) return value.get<int64_t>();
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "12" gives 12, "12a" stops before the end, and " 12" or "+12"
  // fails because from_chars skips neither spaces nor a plus sign.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<bool> truth(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // The match is exact, so "True", "1" and the number 1 all give nothing.
  if (value == "true") return true;
  if (value == "false") return false;
  return std::nullopt;
}

// The setter of a ProjectSetting field; nothing for a key that names none (it belongs to another
// component). Throws std::runtime_error for a value of the wrong kind.
std::optional<Setter> setterFor(std::string_view field, const nlohmann::json& value) {
  auto wrong = [&](std::string_view expected) {
    // A nested value is named, not written out: writing it would recurse as deep as it is nested.
    std::string given = value.is_array() ? "an array" : value.is_object() ? "an object" : value.dump();
    throw std::runtime_error(msg::format(msg::kSettingType, {field, expected, given}));
  };
  auto boolean = [&](bool ProjectSetting::*member) -> Setter {
    std::optional<bool> v = truth(value);
    if (!v) wrong("true or false");
    return [member, v = *v](ProjectSetting& s) { s.*member = v; };
  };
  auto integer = [&](int ProjectSetting::*member) -> Setter {
    std::optional<int64_t> v = wholeNumber(value);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
      wrong("a 32-bit whole number");
    return [member, v = static_cast<int>(*v)](ProjectSetting& s) { s.*member = v; };
  };
  auto text = [&](std::string ProjectSetting::*member) -> Setter {
    if (!value.is_string()) wrong("a text");
    return [member, v = value.get<std::string>()](ProjectSetting& s) { s.*member = v; };
  };
  if (field == "localMode") return boolean(&ProjectSetting::localMode);
  if (field == "showLog") return boolean(&ProjectSetting::showLog);
  if (field == "unpackMode") {
    std::optional<UnpackMode> mode;
    if (value.is_string()) mode = unpackModeFromName(value.get<std::string>());
    if (std::optional<int64_t> n = wholeNumber(value); !mode && n) mode = unpackModeFromInt(*n);
    if (!mode) wrong("\"Debug\", \"Release\", 0 or 1");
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
  return std::nullopt;
}

}  // namespace

void ProjectSetting::registerType() {
  // MonoSingleton::instance() may have added the type already, so it is looked up first.
  if (!ComponentRegistry::find(kTypeName)) ComponentRegistry::add<ProjectSetting>();
}

std::span<const SettingFieldInfo> ProjectSetting::fieldInfos() {
  return kFields;
}

void ProjectSetting::applySettings(std::string_view settingsJson) {
  // The false argument makes parse return a discarded value instead of throwing, so broken text
  // and a non-object such as [1] end in the same error.
  nlohmann::json doc = nlohmann::json::parse(settingsJson, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error(msg::kSettingsNotObject);
  // Check every field before changing any, so bad settings leave the component as it was.
  std::vector<Setter> setters;
  // With {"androidBuild": "12", "iosBuild": 12} the first key yields a setter, then the second
  // throws because iosBuild takes only text; no setter has run, so androidBuild keeps its old
  // value.
  for (const auto& [field, value] : doc.items())
    if (std::optional<Setter> set = setterFor(field, value)) setters.push_back(std::move(*set));
  for (const auto& set : setters) set(*this);
}

// Replaces the base class's Awake without calling it, so m_Instance is left for instance() to
// fill.
void ProjectSetting::Awake() {
  SceneManager::DontDestroyOnLoad(gameObject());
}

}  // namespace korva::host
