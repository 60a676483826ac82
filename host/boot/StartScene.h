#pragma once
// The start scene of every game: the root object "GameMain" with its components.
#include <string_view>

namespace korva {
class GameObject;
}

namespace korva::host {

// Creates "GameMain" with CAssetManager and CGameMain (and the project settings, stored with the values
// of `settingsJson`, a JSON object). Returns the root object; throws std::runtime_error for bad settings.
GameObject* buildStartScene(std::string_view settingsJson);

// The settings keys the start scene reads itself, beside ProjectSetting's fields: "scriptMemoryMB", the
// script state's memory limit in megabytes (0: none; unset, half of the device's memory).
inline constexpr std::string_view kScriptMemorySettingKey = "scriptMemoryMB";

}  // namespace korva::host
