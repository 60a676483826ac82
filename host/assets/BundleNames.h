#pragma once
// The rules a bundle name follows, shared by the packer (which names bundles) and the catalogue (which
// reads names from files a download may have replaced): a bundle name is also the bundle's file path
// below a base folder, so it must stay inside that folder.
#include <string>
#include <string_view>

namespace korva::host {

// Why a bundle name may not be used, or the empty text: the rules of update package names (relative, no
// empty, "." or ".." segment, no backslash or NUL), valid UTF-8, no longer than the bundle format allows,
// and none of the packed game's own files ("StreamingAssets", "AssetRelateData.txt", "korva.json",
// ".korva-pack-cache").
std::string bundleNameProblem(std::string_view name);

}  // namespace korva::host
