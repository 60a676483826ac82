/*
 * Runs a bundle name through a series of checks and returns the reason from the first that fails,
 * so a name with several problems reports one.
 */
#include "host/assets/BundleNames.h"

#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleFormat.h"
#include "host/assets/Text.h"
#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/Utf8.h"

namespace korva::host {

std::string bundleNameProblem(std::string_view name) {
  if (std::string_view why = updateEntryNameProblem(name); !why.empty()) return std::string(why);
  if (sanitizeUtf8(name) != name) return "the name is not valid UTF-8";
  if (name.size() > bundleformat::kMaxString) return "the name is longer than the bundle format allows";
  const std::string lower = toLower(name);
  // Both sides are lowercased, so "Korva.JSON" is refused too; on a file system that ignores case
  // it would name the same file.
  for (std::string_view own : {AssetBundleManifest::kBundleName, std::string_view("AssetRelateData.txt"),
                               std::string_view("korva.json"), std::string_view(".korva-pack-cache")})
    if (lower == toLower(own)) return "the name is reserved for a file of the packed game";
  return {};
}

}  // namespace korva::host
