#pragma once
// The build's list of bundles and what each depends on; an asset of the bundle "StreamingAssets".
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace korva {

// Every bundle of a build with its direct dependencies, in the order given.
struct ManifestData {
  std::vector<std::pair<std::string, std::vector<std::string>>> bundles;
};

// The stored form of a manifest (JSON).
std::string encodeManifest(const ManifestData& manifest);
// Reads the stored form; false with `error` when it is damaged (a repeated bundle name included).
bool parseManifest(std::string_view text, ManifestData& out, std::string& error);

class AssetBundleManifest : public Object {
  KORVA_OBJECT(AssetBundleManifest, Object)
 public:
  // The asset name a manifest is stored under.
  static constexpr std::string_view kAssetName = "AssetBundleManifest";
  // The bundle a build's manifest is stored in.
  static constexpr std::string_view kBundleName = "StreamingAssets";

  explicit AssetBundleManifest(ManifestData data);

  // Names of every bundle of the build, in stored order.
  std::vector<std::string> GetAllAssetBundles() const;
  // The bundles that a bundle names as its own dependencies; empty for an unknown bundle.
  std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
  // Every bundle that a bundle needs directly or through others: its direct dependencies in stored
  // order, then theirs, each once; the bundle itself never appears, so cycles end.
  std::vector<std::string> GetAllDependencies(std::string_view bundle) const;

 private:
  ManifestData m_data;
  std::unordered_map<std::string, size_t> m_index;
};

}  // namespace korva
