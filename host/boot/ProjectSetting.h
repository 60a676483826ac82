#pragma once
// The per-build settings component of the start scene, read by the scripts.
#include <span>
#include <string>
#include <string_view>

#include "host/boot/MonoSingleton.h"
#include "host/boot/UnpackMode.h"

namespace korva::host {

// What an editor shows of a settings field.
struct SettingFieldInfo {
  std::string_view name;
  std::string_view typeName;  // "bool", "int", "string" or "UnpackMode"
  std::string_view description;
  bool useAliasName = false;  // UseAliasNameAttribute: show enumeration values by display name
};

class ProjectSetting : public MonoSingleton<ProjectSetting> {
  using Base = MonoSingleton<ProjectSetting>;
  KORVA_OBJECT(ProjectSetting, Base)
 public:
  static constexpr std::string_view kTypeName = "ProjectSetting";
  // The game project's settings file that the runner reads.
  static constexpr std::string_view kSettingsFileName = "settings.json";

  bool localMode = false;
  bool showLog = false;
  UnpackMode unpackMode = UnpackMode::Debug;
  std::string androidVersion = "1.0";
  int androidBuild = 1;
  std::string iosVersion = "1.0";
  std::string iosBuild = "1";
  int packageVersion = 1;
  int commonResVer = 1;
  std::string debugResHotURL = "http://127.0.0.1:8080/LuaTest";
  std::string debugConfigURL = "https://127.0.0.1:8443/config/";

  // Registers the component type so that scenes and scripts can add it by name (safe to repeat).
  static void registerType();
  // The fields in declaration order, with their editor metadata.
  static std::span<const SettingFieldInfo> fieldInfos();

  // Sets the fields from the "ProjectSetting" object of a settings file's JSON text, for example
  // {"ProjectSetting": {"androidVersion": "1.2", "androidBuild": 12, "unpackMode": "Release"}}.
  // Fields not named keep their values; a text without that object changes nothing. Throws
  // std::runtime_error on malformed JSON, an unknown field or a value of the wrong type, and then changes
  // nothing.
  void applySettings(std::string_view settingsJson);

 protected:
  // Creation step: only keeps the object across scene changes; it does not register the instance.
  void Awake() override;
};

}  // namespace korva::host
