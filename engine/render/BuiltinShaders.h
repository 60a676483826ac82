#pragma once
// The shaders every game has: "UI/Default", "Sprites/Default" and "UI/Text".
#include <string_view>

namespace korva {

class Shader;

// The built-in shader of the name, or nullptr.
Shader* builtinShader(std::string_view name);

}  // namespace korva
