/*
 * Builds live object trees, either from parsed prefab data or by cloning a live object. Both ways
 * make every object and component first, under roots held inactive, then fill in the component
 * fields, so a reference can point at anything in the tree. After that the roots are placed under
 * the parent and switched on. If something throws before the build is marked finished, the
 * half-made tree is destroyed. Prefab references arrive as indices into the build, while a clone's
 * are translated through a map from original to copy.
 */
#include "engine/scene/Instantiate.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/RectTransform.h"
#include "engine/scene/AssetResolver.h"
#include "engine/scene/LoadError.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/TempValue.h"
#include "engine/scene/TreeData.h"

namespace korva {

namespace {
AssetResolver& resolverSlot() {
  static AssetResolver r;
  return r;
}

// The objects of a tree under construction. Unless finished, the destructor destroys them all again;
// they were never woken, so no Awake, OnEnable or OnDestroy runs.
struct Build {
  std::vector<GameObject*> objects;
  std::vector<Component*> components;
  bool finished = false;
  Build() = default;
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;
  ~Build() {
    if (finished) return;
    // Parents are listed before their children, so a child may already have gone with its parent
    // when its turn comes.
    for (GameObject* go : objects)
      if (!go->isDestroyed()) Object::DestroyImmediate(go);
  }
  // A new object; the roots are held inactive, so nothing below them wakes while they are built.
  GameObject* create(const std::string& name, bool rect, GameObject* parent, bool active) {
    GameObject* go =
        GameObject::Create(name, rect ? GameObject::TransformKind::Rect : GameObject::TransformKind::Plain);
    objects.push_back(go);
    // Children can take their own active flag at once, because the inactive root keeps them
    // asleep; the root's real flag is applied by the caller at the end.
    if (!parent)
      go->SetActive(false);
    else {
      go->transform()->SetParent(parent->transform(), false);
      if (!active) go->SetActive(false);
    }
    return go;
  }
};

// ---- values from a parsed file

struct Targets {
  const detail::TreeData& data;
  const Build& build;
  const std::vector<Object*>& assets;
  // Node indices count objects in creation order, and components sit in one flat list: with
  // firstComponent 5, slot 2 means components[7]. A link with a negative node is an empty
  // reference.
  Object* object(const detail::ObjectLink& link) const {
    if (link.node < 0) return nullptr;
    GameObject* go = build.objects[link.node];
    if (link.slot == detail::ObjectLink::kGameObject) return go;
    if (link.slot == detail::ObjectLink::kTransform) return go->transform();
    return build.components[data.nodes[link.node].firstComponent + link.slot];
  }
};

void storeField(void* owner, const FieldInfo& f, const detail::Value& v, const Targets& targets);

// Writes one parsed value into memory of the field's type, recursing through arrays and records.
// The parsed alternative has to match the kind, since std::get throws on a mismatch.
void storeValue(const FieldType& t, void* at, const detail::Value& v, const Targets& targets) {
  auto floats = [&] { return std::get<std::array<float, 4>>(v.data); };
  switch (t.kind) {
    case FieldKind::Bool:
      *static_cast<bool*>(at) = std::get<std::int64_t>(v.data) != 0;
      break;
    case FieldKind::Int: {
      auto i = static_cast<std::int32_t>(std::get<std::int64_t>(v.data));
      std::memcpy(at, &i, sizeof i);
      break;
    }
    case FieldKind::Int64: {
      std::int64_t i = std::get<std::int64_t>(v.data);
      std::memcpy(at, &i, sizeof i);
      break;
    }
    case FieldKind::Float:
      *static_cast<float*>(at) = static_cast<float>(std::get<double>(v.data));
      break;
    case FieldKind::Double:
      *static_cast<double*>(at) = std::get<double>(v.data);
      break;
    case FieldKind::String:
      *static_cast<std::string*>(at) = std::get<std::string>(v.data);
      break;
    case FieldKind::Enum:
      t.enumSet(at, std::get<std::int64_t>(v.data));
      break;
    case FieldKind::Vector2: {
      auto f = floats();
      *static_cast<Vector2*>(at) = {f[0], f[1]};
      break;
    }
    case FieldKind::Vector3: {
      auto f = floats();
      *static_cast<Vector3*>(at) = {f[0], f[1], f[2]};
      break;
    }
    case FieldKind::Vector4: {
      auto f = floats();
      *static_cast<Vector4*>(at) = {f[0], f[1], f[2], f[3]};
      break;
    }
    case FieldKind::Color: {
      auto f = floats();
      *static_cast<Color*>(at) = {f[0], f[1], f[2], f[3]};
      break;
    }
    case FieldKind::Rect: {
      auto f = floats();
      *static_cast<Rect*>(at) = {f[0], f[1], f[2], f[3]};
      break;
    }
    case FieldKind::Quaternion: {
      auto f = floats();
      *static_cast<Quaternion*>(at) = {f[0], f[1], f[2], f[3]};
      break;
    }
    case FieldKind::Array: {
      const auto& items = std::get<std::vector<detail::Value>>(v.data);
      t.arrayResize(at, items.size());
      for (size_t i = 0; i < items.size(); ++i) storeValue(*t.element, t.arrayAt(at, i), items[i], targets);
      break;
    }
    case FieldKind::Record:
      for (const detail::FieldValue& fv : std::get<std::vector<detail::FieldValue>>(v.data))
        storeField(at, *fv.field, fv.value, targets);
      break;
    case FieldKind::ObjectRef:
      t.refSet(at, targets.object(std::get<detail::ObjectLink>(v.data)));
      break;
    case FieldKind::AssetRef: {
      int index = std::get<detail::AssetLink>(v.data).index;
      // A negative index is an empty reference. The entry itself is null too when no resolver was
      // installed.
      t.refSet(at, index < 0 ? nullptr : targets.assets[index]);
      break;
    }
  }
}

void storeField(void* owner, const FieldInfo& f, const detail::Value& v, const Targets& targets) {
  if (!f.isProperty()) return storeValue(*f.type, f.address(owner, f), v, targets);
  // A property has no address to write to: the value is put together in a temporary and handed to
  // the setter, which also lets the setter do its other work. Nothing is read from the owner
  // first.
  detail::TempValue temp(*f.type);
  storeValue(*f.type, temp.get(), v, targets);
  f.set(owner, temp.get(), f);
}

void storeEntry(Component* c, const detail::ComponentEntry& e, const Targets& targets) {
  for (size_t i = 0; i < e.fields.size(); ++i)
    storeField(e.tables[i]->owner(c), *e.fields[i].field, e.fields[i].value, targets);
}

// ---- values from a live object

// Original object -> its clone: open addressing over a power-of-two table, no allocation per entry.
class Remap {
 public:
  explicit Remap(size_t expected) {
    // The capacity stays a power of two because the index mask relies on it, and at least twice
    // the expected count: 10 entries get 32 slots.
    size_t cap = 16;
    while (cap < expected * 2) cap *= 2;
    m_slots.assign(cap, {nullptr, nullptr});
  }
  void add(const Object* from, Object* to) {
    // Grows before the table is more than half full, as at the ninth entry of 16 slots. Searches
    // stop only at a match or an empty slot, so a full table would make them loop forever.
    if (++m_count * 2 > m_slots.size()) grow();
    insert(from, to);
  }
  Object* find(const Object* from) const {
    for (size_t i = slotOf(from);; i = (i + 1) & (m_slots.size() - 1)) {
      if (m_slots[i].first == from) return m_slots[i].second;
      if (!m_slots[i].first) return nullptr;
    }
  }

 private:
  size_t slotOf(const Object* p) const {
    auto h = reinterpret_cast<std::uintptr_t>(p) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 20) & (m_slots.size() - 1);
  }
  void insert(const Object* from, Object* to) {
    size_t i = slotOf(from);
    while (m_slots[i].first && m_slots[i].first != from) i = (i + 1) & (m_slots.size() - 1);
    m_slots[i] = {from, to};
  }
  void grow() {
    // After the swap, old holds the previous entries. The mask has changed with the size, so each
    // one needs a new slot; m_count stays as it is because the entries are the same.
    std::vector<std::pair<const Object*, Object*>> old(m_slots.size() * 2, {nullptr, nullptr});
    old.swap(m_slots);
    for (auto& [from, to] : old)
      if (from) insert(from, to);
  }
  std::vector<std::pair<const Object*, Object*>> m_slots;
  size_t m_count = 0;
};

// A reference into the cloned tree follows the clone; any other stays.
Object* remapped(const Remap& remap, Object* target) {
  if (!target) return nullptr;
  Object* clone = remap.find(target);
  return clone ? clone : target;
}

void copyField(void* dstOwner, void* srcOwner, const FieldInfo& f, const Remap& remap);

void copyValue(const FieldType& t, void* dst, void* src, const Remap& remap) {
  switch (t.kind) {
    case FieldKind::Array: {
      FieldKind e = t.element->kind;
      // Elements of other kinds can hold no object reference, so the array is copied whole;
      // arrays, records and references have to be walked one by one.
      if (e != FieldKind::Array && e != FieldKind::Record && e != FieldKind::ObjectRef) {
        t.copy(dst, src);
        break;
      }
      size_t n = t.arraySize(src);
      t.arrayResize(dst, n);
      for (size_t i = 0; i < n; ++i) copyValue(*t.element, t.arrayAt(dst, i), t.arrayAt(src, i), remap);
      break;
    }
    case FieldKind::Record:
      for (const FieldInfo& f : t.record->fields) copyField(dst, src, f, remap);
      break;
    case FieldKind::ObjectRef:
      t.refSet(dst, remapped(remap, t.refGet(src)));
      break;
    default:
      t.copy(dst, src);
      break;
  }
}

// Points the references inside a value at their clones, in place (a property's copy).
void remapIn(const FieldType& t, void* at, const Remap& remap) {
  switch (t.kind) {
    case FieldKind::Array:
      for (size_t i = 0, n = t.arraySize(at); i < n; ++i) remapIn(*t.element, t.arrayAt(at, i), remap);
      break;
    case FieldKind::Record:
      for (const FieldInfo& f : t.record->fields) {
        if (!f.isProperty()) {
          remapIn(*f.type, f.address(at, f), remap);
          continue;
        }
        detail::TempValue temp(*f.type);
        f.get(at, temp.get(), f);
        remapIn(*f.type, temp.get(), remap);
        f.set(at, temp.get(), f);
      }
      break;
    case FieldKind::ObjectRef:
      t.refSet(at, remapped(remap, t.refGet(at)));
      break;
    default:
      break;
  }
}

void copyField(void* dstOwner, void* srcOwner, const FieldInfo& f, const Remap& remap) {
  if (!f.isProperty()) return copyValue(*f.type, f.address(dstOwner, f), f.address(srcOwner, f), remap);
  // The getter yields the original's references; they are redirected in the temporary, before the
  // clone's setter can act on them.
  detail::TempValue temp(*f.type);
  f.get(srcOwner, temp.get(), f);
  remapIn(*f.type, temp.get(), remap);
  f.set(dstOwner, temp.get(), f);
}

// Both sides must be of the same type, because the tables found for src are applied to dst as
// well.
void copyComponent(Component* dst, Component* src, const Remap& remap) {
  for (const TypeFields* table : fieldChain(src->type()))
    for (const FieldInfo& f : table->fields) copyField(table->owner(dst), table->owner(src), f, remap);
}

// Makes a component of a registered type; nullptr for an unknown or abstract one.
Component* attachNew(GameObject* go, const TypeInfo* type) {
  auto c = ComponentRegistry::create(type);
  return c ? go->attach(std::move(c)) : nullptr;
}

void setEnabled(Component* c, bool enabled) {
  if (auto* b = objectCast<Behaviour>(c)) b->setEnabled(enabled);
}

void placeRoot(GameObject* root, Transform* parent, bool worldPositionStays) {
  if (parent) root->transform()->SetParent(parent, worldPositionStays);
}

void checkParent(const Transform* parent) {
  if (parent && parent->isDestroyed())
    throw std::invalid_argument("Failed to instantiate: the parent is destroyed");
}

// Walks up from go and puts each parent's name in front, stopping at root: C under B under root A
// gives A/B/C.
std::string pathOf(const GameObject* go, const GameObject* root) {
  std::string path = go->name();
  for (const Transform* t = go->transform(); t != root->transform() && t->parent(); t = t->parent())
    path = t->parent()->gameObject()->name() + "/" + path;
  return path;
}
}  // namespace

void setAssetResolver(AssetResolver resolver) {
  resolverSlot() = std::move(resolver);
}

const AssetResolver& assetResolver() {
  return resolverSlot();
}

namespace detail {

// The result runs parallel to data.assets, so the indices in asset links fit both. With no
// resolver all entries stay null; with one, a missing asset is an error.
std::vector<Object*> resolveAssets(const TreeData& data, const std::string& failPrefix) {
  std::vector<Object*> out(data.assets.size(), nullptr);
  const AssetResolver& resolve = resolverSlot();
  if (!resolve) return out;
  for (size_t i = 0; i < data.assets.size(); ++i) {
    const AssetUse& use = data.assets[i];
    Object* obj = resolve(use.path, use.expected);
    if (!obj) throw LoadError(failPrefix + use.where + ": asset '" + use.path + "' not found");
    if (!obj->type()->isA(use.expected))
      throw LoadError(failPrefix + use.where + ": asset '" + use.path + "' is a " +
                      std::string(obj->type()->name) + ", not a " + std::string(use.expected->name));
    out[i] = obj;
  }
  return out;
}

// One object is made per node and one component per entry, in data order, which keeps
// build.objects in step with data.nodes and build.components in step with firstComponent. A node's
// parent must come before it. Anything thrown before finished is set takes the whole tree down
// again.
std::vector<GameObject*> buildTree(const TreeData& data, const std::vector<Object*>& assets,
                                   Transform* parent, bool worldPositionStays,
                                   const std::string& failPrefix) {
  Build build;
  build.objects.reserve(data.nodes.size());
  build.components.reserve(data.componentCount);
  Targets targets{data, build, assets};
  // Objects and components first, parents before children; a transform takes its values before it has
  // children, so setting them moves nothing else.
  for (const Node& node : data.nodes) {
    GameObject* parentObject = node.parent >= 0 ? build.objects[node.parent] : nullptr;
    GameObject* go = build.create(node.name, node.rect, parentObject, node.active);
    go->setLayer(node.layer);
    if (node.tag != "Untagged") go->setTag(node.tag);
    storeEntry(go->transform(), node.transform, targets);
    for (const ComponentEntry& e : node.components) {
      Component* c = attachNew(go, e.type);
      if (!c)
        throw LoadError(failPrefix + "object '" + node.path + "', component '" + std::string(e.type->name) +
                        "': the type cannot be created (abstract)");
      if (!e.enabled) setEnabled(c, false);
      build.components.push_back(c);
    }
  }
  // Then the fields, now that every reference target exists.
  for (size_t n = 0; n < data.nodes.size(); ++n) {
    const Node& node = data.nodes[n];
    for (size_t k = 0; k < node.components.size(); ++k)
      storeEntry(build.components[node.firstComponent + k], node.components[k], targets);
  }
  std::vector<GameObject*> roots;
  for (int r : data.roots) {
    roots.push_back(build.objects[r]);
    placeRoot(build.objects[r], parent, worldPositionStays);
  }
  // From here waking objects may run game code, and the tree is complete, so a throw no longer
  // destroys it.
  build.finished = true;
  // All roots are in place before the first one wakes. Waking one may destroy another, hence the
  // second check.
  for (size_t i = 0; i < roots.size(); ++i)
    if (data.nodes[data.roots[i]].active && !roots[i]->isDestroyed()) roots[i]->SetActive(true);
  return roots;
}

}  // namespace detail

// Assets are resolved before any object is made, so a missing one fails with nothing built. All
// roots are instantiated but just the first is returned; the prefab needs at least one.
GameObject* Instantiate(const Prefab& prefab, Transform* parent, bool worldPositionStays) {
  checkParent(parent);
  const detail::TreeData& data = prefab.data();
  std::string failPrefix = "Failed to instantiate prefab '" + data.source + "': ";
  std::vector<Object*> assets = detail::resolveAssets(data, failPrefix);
  return detail::buildTree(data, assets, parent, worldPositionStays, failPrefix).front();
}

namespace {
struct CloneResult {
  GameObject* root;
  Remap remap;
};

// Copies the tree in passes: list the originals, make objects and components while filling the
// map, then copy component fields through it. The list is complete before anything is made and the
// copy is placed last, so a parent inside the original does not make the copy contain itself.
CloneResult cloneTree(GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!original || original->isDestroyed())
    throw std::invalid_argument("Failed to instantiate: the original object is null or destroyed");
  checkParent(parent);
  std::string failPrefix = "Failed to instantiate '" + original->name() + "': ";
  // The original tree, parents before children.
  std::vector<GameObject*> originals;
  std::vector<GameObject*> pending{original};
  while (!pending.empty()) {
    GameObject* go = pending.back();
    pending.pop_back();
    originals.push_back(go);
    const auto& kids = go->transform()->children();
    // Pushed in reverse because the stack pops the last one first: children A, B go in as B, A and
    // come out in their own order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (!(*it)->isDestroyed()) pending.push_back((*it)->gameObject());
  }
  size_t expected = 0;
  for (GameObject* go : originals) expected += 1 + go->components().size();
  CloneResult result{nullptr, Remap(expected)};
  Remap& remap = result.remap;
  Build build;
  std::vector<std::pair<Component*, Component*>> pairs;
  for (size_t i = 0; i < originals.size(); ++i) {
    GameObject* src = originals[i];
    // The root's own parent lies outside the copied tree; any other parent was mapped on an
    // earlier turn.
    GameObject* parentClone =
        i == 0 ? nullptr : static_cast<GameObject*>(remap.find(src->transform()->parent()->gameObject()));
    bool rect = src->transform()->type()->isA(RectTransform::staticType());
    GameObject* go =
        build.create(i == 0 ? src->name() + "(Clone)" : src->name(), rect, parentClone, src->activeSelf());
    go->setLayer(src->layer());
    go->setTag(src->tag());
    remap.add(src, go);
    remap.add(src->transform(), go->transform());
    copyComponent(go->transform(), src->transform(), remap);
    for (Component* c : src->components()) {
      if (c == src->transform() || c->isDestroyed()) continue;
      Component* nc = attachNew(go, c->type());
      if (!nc)
        throw LoadError(failPrefix + "object '" + pathOf(src, original) + "', component '" +
                        std::string(c->type()->name) + "': the type is not registered");
      if (auto* b = objectCast<Behaviour>(c); b && !b->enabled()) setEnabled(nc, false);
      remap.add(c, nc);
      // Fields wait until every component is mapped; copied now, a reference to a later one would
      // stay on the original.
      pairs.emplace_back(nc, c);
    }
  }
  for (auto& [dst, src] : pairs) copyComponent(dst, src, remap);
  GameObject* root = build.objects.front();
  Transform* rt = root->transform();
  Transform* ot = original->transform();
  bool nested = ot->parent() != nullptr;
  // With a parent and worldPositionStays false, the copied local values are kept and now count
  // from the new parent. Otherwise a nested original's world placement is used: local x 1 under an
  // unrotated, unscaled parent at x 10 puts the clone at 11. This has to happen before placeRoot,
  // which carries that placement over.
  if (!parent || worldPositionStays) {
    if (nested) {
      // Detached from the original's parents, the clone keeps the original's place in the world.
      rt->setPosition(ot->position());
      rt->setRotation(ot->rotation());
      rt->setLocalScale(ot->lossyScale());
    }
  }
  placeRoot(root, parent, worldPositionStays);
  build.finished = true;
  if (original->activeSelf()) root->SetActive(true);
  result.root = root;
  return result;
}
}  // namespace

GameObject* Instantiate(GameObject* original, Transform* parent, bool worldPositionStays) {
  return cloneTree(original, parent, worldPositionStays).root;
}

// Clones the component's whole object with its children and returns the matching component of the
// copy.
Component* InstantiateComponent(Component* original, Transform* parent, bool worldPositionStays) {
  if (!original || original->isDestroyed() || !original->gameObject())
    throw std::invalid_argument("Failed to instantiate: the original component is null or destroyed");
  CloneResult r = cloneTree(original->gameObject(), parent, worldPositionStays);
  // remapped gives back the original when it finds no copy, and waking the clone may already have
  // destroyed the copy; both end as nullptr.
  Object* c = remapped(r.remap, original);
  return c == original || c->isDestroyed() ? nullptr : static_cast<Component*>(c);
}

}  // namespace korva
