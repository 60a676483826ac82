#pragma once
// How asset paths in prefab and scene files become loaded assets: the asset layer installs a resolver.
#include <functional>
#include <string_view>

#include "engine/core/Object.h"

namespace korva {

// Returns the loaded asset at assetPath (expected: the field's target type), or nullptr when there is none.
using AssetResolver = std::function<Object*(std::string_view assetPath, const TypeInfo* expected)>;

// Installs the resolver that instantiation asks for assets; an empty one leaves asset references empty.
void setAssetResolver(AssetResolver resolver);
// The installed resolver (possibly empty).
const AssetResolver& assetResolver();

}  // namespace korva
