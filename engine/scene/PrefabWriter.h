#pragma once
// Writes a live object tree as prefab JSON, the format that Prefab::FromText reads.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace korva {

class GameObject;

// The asset path of a loaded asset, or an empty string when it has none.
using AssetPathOf = std::function<std::string(const Object* asset)>;

// Writes root and its children with every serialised field of every component. References to objects of
// the tree become paths; references outside it, and assets that assetPath cannot name, become null.
std::string WritePrefab(const GameObject* root, const AssetPathOf& assetPath = {});

// One prefab field as the API reference lists it.
struct PrefabFieldDoc {
  std::string name;          // as prefab files store it ("m_Sprite")
  std::string scriptName;    // the property scripts see it as ("sprite"); empty when none
  std::string type;          // fieldTypeName ("Sprite asset")
  std::string defaultValue;  // as a prefab file writes it ("[1, 1, 1, 1]"); empty when unknown
};
// The fields a type adds to prefab files (its own table, not its bases'), in order. Defaults are read
// from sample (an object of the type or of a type deriving from it; nullptr: no defaults); references
// read as null.
std::vector<PrefabFieldDoc> PrefabFieldDocs(const TypeInfo* type, Object* sample);

}  // namespace korva
