#pragma once
// Prefabs as bundle assets: stored prefab files load as Prefab objects, and the asset references of
// prefab and scene files resolve from the open bundles.
#include <string_view>

#include "engine/core/Object.h"

namespace korva {

// Registers the prefab decoder with AssetDecoders and installs resolveFromLoadedBundles as the resolver.
void installPrefabAssets();
// Finds "<asset path>" or "<asset path>#<sub-asset name>" (a sprite of an atlas) of the expected type in
// the open bundles; nullptr when none holds it.
Object* resolveFromLoadedBundles(std::string_view reference, const TypeInfo* expected);

}  // namespace korva
