/*
 * Builds prefab JSON from a live object tree in two walks. The first gives each object and
 * component a path; the second recurses through the tree, reads field values through the
 * reflection tables and turns references into the paths found before. The field listing for the
 * API reference runs the same value code without a tree, so values are spelled one way and
 * references come out null.
 */
#include "engine/scene/PrefabWriter.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/TempValue.h"
#include "engine/scene/TreeData.h"

namespace korva {

namespace {
using json = nlohmann::ordered_json;

// The shortest decimal that reads back as the same float (0.1f is written 0.1, not 0.10000000149).
double shortest(float f) {
  char buf[32];
  // to_chars writes no terminator and strtod needs one; the longest shortest-form float is well
  // under the buffer size, so there is room for it.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  *r.ptr = 0;
  return std::strtod(buf, nullptr);
}

class Writer {
 public:
  // Keeps a reference to assetPath, so the function object must outlive the writer. The whole tree
  // is named before anything is written because a field may point to an object that comes later in
  // the tree.
  Writer(const GameObject* root, const AssetPathOf& assetPath) : m_assetPath(assetPath) {
    if (root) name(root, ".");
  }

  json object(const GameObject* go) {
    json j;
    j["name"] = go->name();
    // An active object on layer 0 tagged Untagged gets none of the next three keys.
    if (!go->activeSelf()) j["active"] = false;
    if (go->layer() != 0) j["layer"] = go->layer();
    if (go->tag() != "Untagged") j["tag"] = go->tag();
    bool rect = go->transform()->type()->isA(RectTransform::staticType());
    if (rect) j["rect"] = true;
    json components = json::array();
    for (const Component* c : go->components()) {
      if (c->isDestroyed()) continue;
      json e;
      e["type"] = std::string(c->type()->name);
      if (auto* b = objectCast<Behaviour>(const_cast<Component*>(c)); b && !b->enabled())
        e["enabled"] = false;
      json fields = json::object();
      // Tables come base first, so when a derived type reuses a field name its value overwrites
      // the base's, which matches the hiding in findField.
      for (const TypeFields* table : fieldChain(c->type()))
        for (const FieldInfo& f : table->fields)
          fields[f.name] = field(table->owner(const_cast<Component*>(c)), f);
      if (!fields.empty()) e["fields"] = std::move(fields);
      components.push_back(std::move(e));
    }
    j["components"] = std::move(components);
    if (go->transform()->childCount() > 0) {
      json children = json::array();
      for (const Transform* t : go->transform()->children())
        if (!t->isDestroyed()) children.push_back(object(t->gameObject()));
      j["children"] = std::move(children);
    }
    return j;
  }

  // A field's value (a reference to an object outside the tree, or with no tree, is null).
  json field(void* owner, const FieldInfo& f) {
    if (!f.isProperty()) return value(*f.type, f.address(owner, f));
    // The getter assigns into its output, so the temporary must already hold a constructed value.
    // The JSON is a copy and outlives it.
    detail::TempValue temp(*f.type);
    f.get(owner, temp.get(), f);
    return value(*f.type, temp.get());
  }

 private:
  // Paths of every object of the tree and of its components, as reference syntax writes them.
  void name(const GameObject* go, const std::string& path) {
    // The root's own name appears in no path: its child Panel becomes "Panel", Icon below that
    // "Panel/Icon", and an Image component on Icon "Panel/Icon:Image".
    m_paths[go] = path;
    for (const Component* c : go->components())
      m_paths.try_emplace(c, path + ":" + std::string(c->type()->name));
    for (const Transform* t : go->transform()->children()) {
      const GameObject* child = t->gameObject();
      name(child, path == "." ? child->name() : path + "/" + child->name());
    }
  }

  // The storage must be of exactly the type t describes, since the cases cast without checking.
  json value(const FieldType& t, void* at) {
    switch (t.kind) {
      case FieldKind::Bool:
        return *static_cast<bool*>(at);
      case FieldKind::Int:
        return *static_cast<std::int32_t*>(at);
      case FieldKind::Int64: {
        std::int64_t i;  // the member may be long or long long
        std::memcpy(&i, at, sizeof i);
        return i;
      }
      case FieldKind::Float:
        return shortest(*static_cast<float*>(at));
      case FieldKind::Double:
        return *static_cast<double*>(at);
      case FieldKind::String:
        return *static_cast<std::string*>(at);
      case FieldKind::Enum: {
        std::int64_t v = t.enumGet(at);
        // With Idle = 0 and Run = 1, a stored 1 becomes "Run", while a stored 5 has no name and
        // stays the number 5.
        const std::string* n = t.enumInfo->nameOf(v);
        return n ? json(*n) : json(v);
      }
      case FieldKind::Vector2: {
        auto& v = *static_cast<Vector2*>(at);
        return json::array({shortest(v.x), shortest(v.y)});
      }
      case FieldKind::Vector3: {
        auto& v = *static_cast<Vector3*>(at);
        return json::array({shortest(v.x), shortest(v.y), shortest(v.z)});
      }
      case FieldKind::Vector4: {
        auto& v = *static_cast<Vector4*>(at);
        return json::array({shortest(v.x), shortest(v.y), shortest(v.z), shortest(v.w)});
      }
      case FieldKind::Color: {
        auto& c = *static_cast<Color*>(at);
        return json::array({shortest(c.r), shortest(c.g), shortest(c.b), shortest(c.a)});
      }
      case FieldKind::Rect: {
        auto& r = *static_cast<Rect*>(at);
        return json::array({shortest(r.x), shortest(r.y), shortest(r.width), shortest(r.height)});
      }
      case FieldKind::Quaternion: {
        auto& q = *static_cast<Quaternion*>(at);
        return json::array({shortest(q.x), shortest(q.y), shortest(q.z), shortest(q.w)});
      }
      case FieldKind::Array: {
        json a = json::array();
        for (size_t i = 0, n = t.arraySize(at); i < n; ++i) a.push_back(value(*t.element, t.arrayAt(at, i)));
        return a;
      }
      case FieldKind::Record: {
        json r = json::object();
        for (const FieldInfo& f : t.record->fields) r[f.name] = field(at, f);
        return r;
      }
      case FieldKind::ObjectRef: {
        // An empty reference looks up a null key, which is not in the map, so it ends as null just
        // like a target outside the tree.
        auto it = m_paths.find(t.refGet(at));
        return it == m_paths.end() ? json() : json(it->second);
      }
      case FieldKind::AssetRef: {
        const Object* asset = t.refGet(at);
        std::string path = asset && m_assetPath ? m_assetPath(asset) : std::string();
        return path.empty() ? json() : json(path);
      }
    }
    return {};
  }

  const AssetPathOf& m_assetPath;
  std::unordered_map<const Object*, std::string> m_paths;
};
}  // namespace

std::string WritePrefab(const GameObject* root, const AssetPathOf& assetPath) {
  // root must not be null here: the constructor accepts null, but object() dereferences it.
  Writer w(root, assetPath);
  return w.object(root).dump(2);
}

std::vector<PrefabFieldDoc> PrefabFieldDocs(const TypeInfo* type, Object* sample) {
  std::vector<PrefabFieldDoc> out;
  const TypeFields* own = nullptr;
  for (const TypeFields* table : fieldChain(type))
    if (table->type == type) own = table;
  if (!own) return out;
  // A named local because the writer holds it by reference; a temporary would be gone before the
  // first field is read.
  const AssetPathOf noAssets;
  Writer w(nullptr, noAssets);
  // A sample of an unrelated type counts as none, which keeps the owner cast valid. The default is
  // then an empty string, whereas an empty reference in a usable sample reads "null".
  void* owner = sample && sample->type()->isA(type) ? own->owner(sample) : nullptr;
  for (const FieldInfo& f : own->fields)
    out.push_back(
        {f.name, f.scriptName, fieldTypeName(*f.type), owner ? w.field(owner, f).dump() : std::string()});
  return out;
}

}  // namespace korva
