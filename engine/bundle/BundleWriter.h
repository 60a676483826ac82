#pragma once
// Writes bundle files (the pack tool's side of the format).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/bundle/BundleFormat.h"

namespace korva {

struct ManifestData;

class BundleWriter {
 public:
  explicit BundleWriter(std::string bundleName);

  // Adds an asset; the path is stored lowercase. Throws std::invalid_argument for an empty or
  // repeated path, an empty kind, a string too long for the format, or a bad sprite entry.
  void addAsset(std::string_view path, std::string_view kind, std::span<const uint8_t> bytes,
                std::vector<SpriteEntry> sprites = {});
  // Adds an asset whose bytes are text.
  void addAsset(std::string_view path, std::string_view kind, std::string_view text,
                std::vector<SpriteEntry> sprites = {});
  // Adds an asset of `size` bytes that the caller writes itself after head(), checked as addAsset checks.
  // A writer holds either such assets or assets with their bytes, not both.
  void addAssetOfSize(std::string_view path, std::string_view kind, uint64_t size,
                      std::vector<SpriteEntry> sprites = {});
  // Adds the manifest as the asset "AssetBundleManifest".
  void addManifest(const ManifestData& manifest);
  // Sets the bundle's own dependency list (names of other bundles).
  void setDependencies(std::vector<std::string> names);

  // The bundle name and the number of assets added.
  const std::string& name() const { return m_name; }
  size_t assetCount() const { return m_assets.size(); }
  // The whole file; the same input always gives the same bytes.
  std::vector<uint8_t> toBytes() const;
  // The header and table of the file, its checksum field 0: what precedes the assets' bytes, which follow
  // in the order added (BundleChecksum over the whole file gives the checksum to put in the field).
  std::vector<uint8_t> head() const;
  // Writes the file through a temporary file beside it and a rename, making missing folders;
  // false with `error` on failure (the old file, if any, is then left as it was).
  bool writeFile(const std::string& path, std::string* error = nullptr) const;

 private:
  std::string m_name;
  std::vector<AssetEntry> m_assets;
  std::unordered_set<std::string> m_paths;  // of m_assets, so a repeat is found in constant time
  std::vector<uint8_t> m_data;  // the stored files, one after another, in m_assets order
  std::vector<std::string> m_dependencies;
  bool m_hasDependencies = false;
  bool m_sizedOnly = false;  // assets added by addAssetOfSize: m_data is not theirs

  void addEntry(std::string_view path, std::string_view kind, uint64_t size, std::vector<SpriteEntry> sprites);
};

}  // namespace korva
