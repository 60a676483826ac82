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

  // Sets the fields named in a JSON object: the start scene's stored values, which the runner takes from
  // the "settings" object of the game's korva.json (and --set), e.g.
  // {"androidVersion": "1.2", "androidBuild": 12, "unpackMode": "Release", "localMode": true}.
  // Keys that name no field belong to other components and are skipped; numbers and true/false may also
  // be written as text (command-line values), text fields take only text. Throws std::runtime_error for
  // anything else, and then changes nothing.
  void applySettings(std::string_view settingsJson);

  // Scripts read and write the fields under their names (the start scene's values come from
  // applySettings, not from prefab fields).
  template <class D>
  static void describe(D& d) {
    using P = ProjectSetting;
    d.property("localMode", member<&P::localMode>);
    d.property("showLog", member<&P::showLog>);
    d.property("unpackMode", member<&P::unpackMode>);
    d.property("androidVersion", member<&P::androidVersion>);
    d.property("androidBuild", member<&P::androidBuild>);
    d.property("iosVersion", member<&P::iosVersion>);
    d.property("iosBuild", member<&P::iosBuild>);
    d.property("packageVersion", member<&P::packageVersion>);
    d.property("commonResVer", member<&P::commonResVer>);
    d.property("debugResHotURL", member<&P::debugResHotURL>);
    d.property("debugConfigURL", member<&P::debugConfigURL>);
  }

 protected:
  // Creation step: only keeps the object across scene changes; it does not register the instance.
  void Awake() override;
};

}  // namespace korva::host
