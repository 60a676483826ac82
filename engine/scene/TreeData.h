#pragma once
// The parsed, checked form of a prefab or scene file: what instantiation builds objects from.
// Internal to engine/scene; every field value is already converted to its field's type and every
// reference path resolved to a node of the tree.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Object.h"

namespace korva {
struct FieldInfo;
struct TypeFields;
class GameObject;
class Transform;
}  // namespace korva

namespace korva::detail {

// A reference to an object of the tree: a node, and what on it.
struct ObjectLink {
  static constexpr int kGameObject = -1;
  static constexpr int kTransform = -2;
  int node = -1;           // -1: the empty reference
  int slot = kGameObject;  // kGameObject, kTransform, or an index into the node's components
  std::string path;        // as written, for messages
};

// An asset reference: an index into TreeData::assets.
struct AssetLink {
  int index = -1;  // -1: the empty reference
};

struct FieldValue;

// One converted value; which alternative it holds follows from the field's kind.
struct Value {
  std::variant<std::monostate,
               std::int64_t,             // Bool, Int, Int64, Enum
               double,                   // Float, Double
               std::string,              // String
               std::array<float, 4>,     // vectors, Color, Rect, Quaternion (x, y, z, w)
               std::vector<Value>,       // Array
               std::vector<FieldValue>,  // Record
               ObjectLink, AssetLink>
      data;
};

// A value for one field, in the owner table's registration order.
struct FieldValue {
  const FieldInfo* field = nullptr;
  Value value;
};

struct ComponentEntry {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<FieldValue> fields;         // base type's fields first, each table in registration order
  std::vector<const TypeFields*> tables;  // for each field, the table it belongs to
};

struct Node {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  std::string path;  // "Root/Panel", for messages
  int layer = 0;
  bool active = true;
  bool rect = false;
  int parent = -1;
  std::vector<int> children;
  ComponentEntry transform;  // the values of the transform entry (type null when the file has none)
  std::vector<ComponentEntry> components;
  int firstComponent = 0;  // index of the first component in the flat component list of a built tree
};

// An asset path and the type the field wants; resolved once per instantiation.
struct AssetUse {
  std::string path;
  const TypeInfo* expected = nullptr;
  std::string where;  // "object 'Root/Icon', component 'Image', field 'm_sprite'" of its first use
};

struct TreeData {
  std::string source;       // the file name, for messages
  std::string kind;         // "prefab" or "scene"
  std::string name;         // the scene's name (scenes)
  std::vector<Node> nodes;  // depth first, parents before children
  std::vector<int> roots;
  std::vector<AssetUse> assets;
  std::vector<std::string> assetPaths;  // each distinct path once, in file order
  int componentCount = 0;
};

// Parses prefab text (one root object) or scene text ({"name", "roots"}); throws LoadError.
TreeData parseTree(std::string_view text, std::string source, bool scene);
// Resolves the tree's asset references through the installed resolver (all empty without one); throws
// LoadError starting with failPrefix when one is missing or of the wrong type.
std::vector<Object*> resolveAssets(const TreeData& data, const std::string& failPrefix);
// Builds every root of the tree asleep, places the roots under parent, then wakes them; returns the roots.
std::vector<GameObject*> buildTree(const TreeData& data, const std::vector<Object*>& assets,
                                   Transform* parent, bool worldPositionStays, const std::string& failPrefix);
// The whole content of a file; throws LoadError ("Failed to read <what> '<path>': ...").
std::string readTextFile(const std::string& path, const char* what);

}  // namespace korva::detail
