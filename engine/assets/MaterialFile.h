#pragma once
// The stored form of a material asset (JSON): shader and properties; textures named by asset path.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace korva {

struct MaterialDescription {
  std::string shader = "UI/Default";
  std::vector<std::pair<std::string, float>> floats;
  std::vector<std::pair<std::string, Vector4>> vectors;
  std::vector<std::pair<std::string, Color>> colors;
  std::vector<std::pair<std::string, std::string>> textures;  // property name, asset path
};

// Reads a material file:
// {"shader": "UI/Default", "floats": {"_Cutoff": 0.5}, "vectors": {"_Offset": [0, 0, 1, 1]},
//  "colors": {"_Color": [1, 1, 1, 1]}, "textures": {"_MainTex": "assets/ui/bg.png"}}
// Every section is optional. False with `error` when the text is not such a file.
bool parseMaterialFile(std::string_view text, MaterialDescription& out, std::string& error);
// Writes a material file that parseMaterialFile reads back.
std::string writeMaterialFile(const MaterialDescription& material);

}  // namespace korva
