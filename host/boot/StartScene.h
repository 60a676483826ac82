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

}  // namespace korva::host
