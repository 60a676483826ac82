/*
 * Keeps the process-wide field tables and gives generic access to the fields they describe.
 * Registration fills one table per type; lookups join the tables of a type and its bases into a
 * cached chain, which is dropped whenever a new table appears. A FieldRef pairs an owner with a
 * field found that way and works on the value's address when there is one, or else through the
 * getter and setter with a temporary copy.
 */
#include "engine/scene/Reflection.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/scene/TempValue.h"

namespace korva {

void readEngineFieldTables();

namespace {
// The tables are the source and the chains a cache built from them. Tables are not removed and sit
// behind unique_ptr, so the raw pointers in the chains and in Reflect objects stay valid as the
// map grows.
struct Registry {
  std::unordered_map<const TypeInfo*, std::unique_ptr<TypeFields>> tables;
  std::unordered_map<const TypeInfo*, std::vector<const TypeFields*>> chains;
};

Registry& registry() {
  static Registry r;
  static bool init = false;
  if (!init) {
    // Set before the call because registering a type goes through typeTable, which calls
    // registry() again; with the flag still false that would recurse without end.
    init = true;
    readEngineFieldTables();
  }
  return r;
}
}  // namespace

// When two names share a value, the one registered first wins. The pointer leads into the values
// vector, so adding a name later can invalidate it.
const std::string* EnumInfo::nameOf(std::int64_t value) const {
  for (auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

// Leaves value untouched when the name is unknown.
bool EnumInfo::valueOf(std::string_view name, std::int64_t& value) const {
  for (auto& [n, v] : values)
    if (n == name) {
      value = v;
      return true;
    }
  return false;
}

const FieldInfo* FieldTable::find(std::string_view name) const {
  for (const FieldInfo& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

namespace detail {

// makeFieldType uses this to choose between ObjectRef, stored as a path in the tree, and AssetRef,
// stored as an asset path.
bool isSceneObjectType(const TypeInfo* type) {
  return type->isA(GameObject::staticType()) || type->isA(Component::staticType());
}

// Registering a type again returns its existing table with the fields kept; just the owner cast is
// replaced. Fields added later need no cache reset, since the chains point to the tables
// themselves.
TypeFields& typeTable(const TypeInfo* type, void* (*owner)(Object*)) {
  Registry& r = registry();
  auto& slot = r.tables[type];
  if (!slot) {
    slot = std::make_unique<TypeFields>();
    slot->name = type->name;
    slot->type = type;
    r.chains.clear();  // a new table joins the chains of its type and of every derived type
  }
  slot->owner = owner;
  return *slot;
}

// An existing entry keeps its place in the order and is returned as it stands, so the caller must
// overwrite its type and accessors.
FieldInfo& addField(FieldTable& table, std::string_view name) {
  for (FieldInfo& f : table.fields)
    if (f.name == name) return f;
  FieldInfo& f = table.fields.emplace_back();
  f.name = name;
  return f;
}

// Repeating a name changes its number but not its position.
void addEnumValue(EnumInfo& info, std::string_view name, std::int64_t value) {
  for (auto& [n, v] : info.values)
    if (n == name) {
      v = value;
      return;
    }
  info.values.emplace_back(std::string(name), value);
}

}  // namespace detail

// For C deriving from B deriving from A, where B has no table, the chain is [A, C]. A type with no
// tables gets an empty chain, cached as well. The returned reference holds until typeTable creates
// another table, because that clears the cache.
const std::vector<const TypeFields*>& fieldChain(const TypeInfo* type) {
  Registry& r = registry();
  auto it = r.chains.find(type);
  if (it != r.chains.end()) return it->second;
  std::vector<const TypeFields*> chain;
  for (const TypeInfo* t = type; t; t = t->base) {
    auto table = r.tables.find(t);
    if (table != r.tables.end()) chain.insert(chain.begin(), table->second.get());
  }
  return r.chains.emplace(type, std::move(chain)).first->second;
}

std::vector<const TypeFields*> allFieldTables() {
  std::vector<const TypeFields*> out;
  for (const auto& [type, table] : registry().tables) out.push_back(table.get());
  // The hash map has no defined order, so sorting by name makes the listing repeatable.
  std::sort(out.begin(), out.end(),
            [](const TypeFields* a, const TypeFields* b) { return a->name < b->name; });
  return out;
}

const FieldInfo* findField(const TypeInfo* type, std::string_view name, const TypeFields** table) {
  const auto& chain = fieldChain(type);
  // The most derived table first, so a derived type's field hides a base field of the same name.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (const FieldInfo* f = (*it)->find(name)) {
      // The caller needs the table as well as the field: its owner cast yields the pointer this
      // field's accessors expect. On failure *table is left as it was.
      if (table) *table = *it;
      return f;
    }
  return nullptr;
}

std::string describeFieldType(const FieldType& type) {
  switch (type.kind) {
    case FieldKind::Bool:
      return "true or false";
    case FieldKind::Int:
      return "a 32-bit integer";
    case FieldKind::Int64:
      return "an integer";
    case FieldKind::Float:
    case FieldKind::Double:
      return "a number";
    case FieldKind::String:
      return "a string";
    // An enumeration Mode with Idle and Run gives "a Mode (Idle, Run or a number)"; without
    // registered names it gives "a Mode (a number)".
    case FieldKind::Enum: {
      std::string names;
      for (auto& [n, v] : type.enumInfo->values) names += (names.empty() ? "" : ", ") + n;
      std::string e = type.enumInfo->name.empty() ? "an enumeration value" : "a " + type.enumInfo->name;
      return names.empty() ? e + " (a number)" : e + " (" + names + " or a number)";
    }
    case FieldKind::Vector2:
      return "a 2D vector [x, y]";
    case FieldKind::Vector3:
      return "a 3D vector [x, y, z]";
    case FieldKind::Vector4:
      return "a 4D vector [x, y, z, w]";
    case FieldKind::Color:
      return "a colour ([r, g, b], [r, g, b, a] or \"#RRGGBB[AA]\")";
    case FieldKind::Rect:
      return "a rect [x, y, width, height]";
    case FieldKind::Quaternion:
      return "a rotation ([x, y, z] Euler degrees or [x, y, z, w])";
    case FieldKind::Array:
      return "an array";
    case FieldKind::Record:
      return "an object (record " + (type.record->name.empty() ? std::string("?") : type.record->name) + ")";
    case FieldKind::ObjectRef:
      return "a reference path or null";
    case FieldKind::AssetRef:
      return "an asset path or null";
  }
  return "a value";
}

std::string fieldTypeName(const FieldType& type) {
  switch (type.kind) {
    case FieldKind::Bool:
      return "boolean";
    case FieldKind::Int:
      return "integer (32-bit)";
    case FieldKind::Int64:
      return "integer";
    case FieldKind::Float:
    case FieldKind::Double:
      return "number";
    case FieldKind::String:
      return "string";
    case FieldKind::Enum:
      return type.enumInfo->name.empty() ? "enumeration" : type.enumInfo->name;
    case FieldKind::Vector2:
      return "Vector2";
    case FieldKind::Vector3:
      return "Vector3";
    case FieldKind::Vector4:
      return "Vector4";
    case FieldKind::Color:
      return "Color";
    case FieldKind::Rect:
      return "Rect";
    case FieldKind::Quaternion:
      return "Quaternion";
    case FieldKind::Array:
      // Nested arrays recurse: a vector of vectors of float is "array of array of number".
      return "array of " + fieldTypeName(*type.element);
    case FieldKind::Record:
      return type.record->name.empty() ? "record" : type.record->name;
    case FieldKind::ObjectRef:
      return "reference to " + std::string(type.refType()->name);
    case FieldKind::AssetRef:
      return std::string(type.refType()->name) + " asset";
  }
  return "value";
}

FieldRef FieldRef::of(Object* object, std::string_view name) {
  if (!object) return {};
  const TypeFields* table = nullptr;
  const FieldInfo* f = findField(object->type(), name, &table);
  if (!f) return {};
  return FieldRef(table->owner(object), *f);
}

// Unlike findField, this hides nothing: a name used by both a base and a derived table appears
// twice.
std::vector<FieldRef> FieldRef::all(Object* object) {
  std::vector<FieldRef> out;
  if (!object) return out;
  for (const TypeFields* table : fieldChain(object->type()))
    for (const FieldInfo& f : table->fields) out.emplace_back(table->owner(object), f);
  return out;
}

// A property leaves m_address null, and the other methods use that to pick the accessor route. The
// owner must outlive the reference, as its address is stored here.
FieldRef::FieldRef(void* owner, const FieldInfo& field)
    : m_owner(owner), m_field(&field), m_type(field.type) {
  if (!field.isProperty()) m_address = field.address(owner, field);
}

std::string_view FieldRef::name() const {
  return m_field ? std::string_view(m_field->name) : std::string_view();
}

// Comparing addresses is enough because fieldTypeOf keeps one FieldType per C++ type. No
// conversion takes place: get<double>() on a float field throws.
void FieldRef::check(const FieldType& expected) const {
  if (!m_type) throw std::logic_error("Failed to access field: the field reference is empty");
  if (&expected != m_type)
    throw std::logic_error("Failed to access field '" + std::string(name()) +
                           "': the C++ type does not match the field's type");
}

// Array sizes, elements and record fields all go through here, so an array or record held as a
// property can be accessed only as a whole value.
void* FieldRef::address() const {
  if (!m_type) throw std::logic_error("Failed to access field: the field reference is empty");
  if (!m_address)
    throw std::logic_error("Failed to access field '" + std::string(name()) +
                           "': a property has no address (read or write it whole)");
  return m_address;
}

// out must already hold a constructed value, since both routes assign to it. The reference must
// not be empty; get and set check that first, while direct callers have to do so themselves.
void FieldRef::read(void* out) const {
  if (m_address)
    m_type->copy(out, m_address);
  else
    m_field->get(m_owner, out, *m_field);
}

// For a property this runs the owner's setter with whatever side effects it has; for a data member
// it is a plain assignment.
void FieldRef::write(const void* in) const {
  if (m_address)
    m_type->copy(m_address, in);
  else
    m_field->set(m_owner, in, *m_field);
}

namespace {
// Runs fn on a copy of the value (written back when `writeBack`): for properties.
template <class Fn>
void withValue(const FieldRef& ref, const FieldType& type, bool writeBack, Fn fn) {
  detail::TempValue temp(type);
  ref.read(temp.get());
  fn(temp.get());
  // Without write-back the setter does not run, so reading a property leaves its owner's setter
  // logic alone.
  if (writeBack) ref.write(temp.get());
}
}  // namespace

namespace detail {
TempValue::TempValue(const FieldType& type) : m_type(type) {
  // Checked before construction: a throw here leaves nothing to destroy, and the destructor does
  // not run for an object whose constructor threw.
  if (type.size > sizeof m_buffer || type.align > alignof(std::max_align_t))
    throw std::logic_error("Failed to access field: the value is too large for a property");
  type.construct(m_buffer);
}
TempValue::~TempValue() {
  m_type.destroy(m_buffer);
}
}  // namespace detail

std::int64_t FieldRef::enumValue() const {
  if (!m_type || m_type->kind != FieldKind::Enum) throw std::logic_error("Failed to read enum: not an enum");
  if (m_address) return m_type->enumGet(m_address);
  std::int64_t v = 0;
  withValue(*this, *m_type, false, [&](void* p) { v = m_type->enumGet(p); });
  return v;
}

// The number is not compared with the registered names, so unnamed values are stored too.
void FieldRef::setEnumValue(std::int64_t value) const {
  if (!m_type || m_type->kind != FieldKind::Enum) throw std::logic_error("Failed to write enum: not an enum");
  if (m_address) return m_type->enumSet(m_address, value);
  withValue(*this, *m_type, true, [&](void* p) { m_type->enumSet(p, value); });
}

std::size_t FieldRef::size() const {
  if (!m_type || m_type->kind != FieldKind::Array)
    throw std::logic_error("Failed to read size: not an array");
  return m_type->arraySize(address());
}

// Growing or shrinking may move or remove elements, so references obtained from at() before this
// call must be fetched again.
void FieldRef::resize(std::size_t n) const {
  if (!m_type || m_type->kind != FieldKind::Array) throw std::logic_error("Failed to resize: not an array");
  m_type->arrayResize(address(), n);
}

FieldRef FieldRef::at(std::size_t index) const {
  // size() also rejects empty references and non-arrays, so this line covers the kind check. With
  // 3 elements, indexes 0 to 2 pass.
  if (index >= size()) throw std::out_of_range("Failed to read element: index out of range");
  return FieldRef(m_type->arrayAt(address(), index), *m_type->element);
}

// A wrong kind or unknown name gives an empty reference, but a known field inside a record held as
// a property throws from address().
FieldRef FieldRef::field(std::string_view name) const {
  if (!m_type || m_type->kind != FieldKind::Record) return {};
  const FieldInfo* f = m_type->record->find(name);
  return f ? FieldRef(address(), *f) : FieldRef();
}

Object* FieldRef::object() const {
  if (!m_type || (m_type->kind != FieldKind::ObjectRef && m_type->kind != FieldKind::AssetRef))
    throw std::logic_error("Failed to read reference: not a reference");
  if (m_address) return m_type->refGet(m_address);
  Object* o = nullptr;
  withValue(*this, *m_type, false, [&](void* p) { o = m_type->refGet(p); });
  return o;
}

bool FieldRef::setObject(Object* target) const {
  if (!m_type || (m_type->kind != FieldKind::ObjectRef && m_type->kind != FieldKind::AssetRef))
    throw std::logic_error("Failed to write reference: not a reference");
  // Tested before any write, so a refused target leaves the old reference in place; refSet alone
  // would store it as empty. A null target passes and clears the reference.
  if (target && !target->type()->isA(m_type->refType())) return false;
  if (m_address)
    m_type->refSet(m_address, target);
  else
    withValue(*this, *m_type, true, [&](void* p) { m_type->refSet(p, target); });
  return true;
}

}  // namespace korva
