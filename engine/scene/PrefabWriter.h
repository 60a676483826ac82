#pragma once
// Writes a live object tree as prefab JSON, the format that Prefab::FromText reads.
#include <functional>
#include <string>

#include "engine/core/Object.h"

namespace korva {

class GameObject;

// The asset path of a loaded asset, or an empty string when it has none.
using AssetPathOf = std::function<std::string(const Object* asset)>;

// Writes root and its children with every serialised field of every component. References to objects of
// the tree become paths; references outside it, and assets that assetPath cannot name, become null.
std::string WritePrefab(const GameObject* root, const AssetPathOf& assetPath = {});

}  // namespace korva
