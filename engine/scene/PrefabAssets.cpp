/*
 * Links prefabs with asset bundles in both directions, turning stored bytes into Prefab objects
 * and reference strings into objects of the loaded bundles; installPrefabAssets hooks both
 * functions in and must run before either is needed.
 */
#include "engine/scene/PrefabAssets.h"

#include <memory>
#include <string>

#include "engine/assets/AssetDecoders.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/core/ObjectStore.h"
#include "engine/scene/AssetResolver.h"
#include "engine/scene/LoadError.h"
#include "engine/scene/Prefab.h"

namespace korva {

namespace {
Object* decodePrefab(const AssetSource& source, std::string& error) {
  std::string_view text(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size());
  try {
    std::unique_ptr<Prefab> prefab = Prefab::FromText(text, std::string(source.path));
    // Taken before the move, after which prefab is empty.
    Prefab* raw = prefab.get();
    ObjectStore::adopt(std::move(prefab));
    return raw;
  } catch (const LoadError& e) {
    // The bundle's own message names the asset already.
    std::string message = e.what();
    // For the path ui/a.prefab, "Failed to load prefab 'ui/a.prefab': no root" is cut to "no
    // root"; a message that starts otherwise stays whole.
    std::string prefix = "Failed to load prefab '" + std::string(source.path) + "': ";
    error = message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
    return nullptr;
  }
}
}  // namespace

void installPrefabAssets() {
  AssetDecoders::set(AssetKind::Prefab, Prefab::staticType(), decodePrefab);
  setAssetResolver(resolveFromLoadedBundles);
}

Object* resolveFromLoadedBundles(std::string_view reference, const TypeInfo* expected) {
  // "ui/icons.png#star" splits at the first '#' into the path "ui/icons.png" and the name "star".
  size_t hash = reference.find('#');
  if (hash == std::string_view::npos) return AssetBundle::LoadFromLoadedBundles(reference, expected);
  std::string_view path = reference.substr(0, hash), sub = reference.substr(hash + 1);
  // A bundle that has the path but not the sub-asset does not end the search.
  for (AssetBundle* bundle : AssetBundle::GetAllLoadedAssetBundles())
    for (Object* o : bundle->LoadAssetWithSubAssets(path, expected))
      if (o->name() == sub) return o;
  return nullptr;
}

}  // namespace korva
