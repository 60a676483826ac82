#include "host/assets/BundleName.h"

#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleFormat.h"
#include "host/assets/Text.h"
#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/Utf8.h"

namespace korva::host {

std::string bundleNameProblem(std::string_view name) {
  if (std::string_view why = updateEntryNameProblem(name); !why.empty()) return std::string(why);
  // A catalogue line is "path,path,...|bundle" ended by "\n": such a name would be cut where it is read.
  if (name.find('|') != std::string_view::npos) return "the name contains '|', which ends a catalogue line's paths";
  if (name.find_first_of("\r\n") != std::string_view::npos) return "the name contains a line break";
  if (sanitizeUtf8(name) != name) return "the name is not valid UTF-8";
  if (name.size() > bundleformat::kMaxString) return "the name is longer than the bundle format allows";
  std::string lower = toLower(name);
  // The packed folder's own files.
  if (lower == toLower(AssetBundleManifest::kBundleName) || lower == "assetrelatedata.txt" ||
      lower == "korva.json" || lower == ".korva-pack-cache")
    return "the name is reserved for a file of the packed game";
  return {};
}

}  // namespace korva::host
