#pragma once
// The rules of a bundle name, shared by the packer (names in korva.json and those its folders give) and
// the catalogue reader (names in "AssetRelateData.txt"), so that what packs also loads and what loads
// stays inside the game's folders.
#include <string>
#include <string_view>

namespace korva::host {

// Why a bundle name cannot be used, or the empty text: the rules of update package names (no "..", "."
// or empty segments, no leading "/", backslash or NUL, valid UTF-8), none of the catalogue's separators
// ('|', a line break), not longer than the bundle format holds, and not a file of the packed game.
std::string bundleNameProblem(std::string_view name);

}  // namespace korva::host
