#pragma once
// Serialised fields: one table per component type, record or enumeration, through which prefab files,
// clones and the API reference read and write fields without knowing the C++ type. The tables are read
// from the classes' descriptions (engine/core/Describe.h): `Reflect<T>()` runs T's own `describe`, and a
// record's table is read from its `describe` on first use. Types without a description can still be
// registered by hand:
//
//   Reflect<Mover>().field("m_speed", &Mover::m_speed).field("m_target", &Mover::m_target);
//   ReflectRecord<Link>("Link").field("name", &Link::name).field("value", &Link::value);
//   ReflectEnum<Mode>("Mode").value("Idle", Mode::Idle).value("Run", Mode::Run);
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Describe.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace korva {

enum class FieldKind : std::uint8_t {
  Bool,
  Int,    // 32-bit signed
  Int64,  // 64-bit signed
  Float,
  Double,
  String,
  Enum,
  Vector2,
  Vector3,
  Vector4,
  Color,
  Rect,
  Quaternion,
  Array,      // std::vector of any kind
  Record,     // a plain struct with its own field table
  ObjectRef,  // Ref<GameObject> or Ref<component type>: an object of the same tree
  AssetRef,   // Ref<any other object type>: an asset, by asset path
};

struct FieldInfo;

// The named values of an enumeration.
struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, std::int64_t>> values;
  // The name of a value, or nullptr when the value has none.
  const std::string* nameOf(std::int64_t value) const;
  // The value of a name; false when the name is unknown.
  bool valueOf(std::string_view name, std::int64_t& value) const;
};

// The fields of a record or of one component type (not its bases), in registration order.
struct FieldTable {
  std::string name;
  std::deque<FieldInfo> fields;  // a deque: field addresses stay valid while fields are added
  // The field of that name, or nullptr.
  const FieldInfo* find(std::string_view name) const;
};

// What a C++ value type is and how to handle one in memory; one per C++ type (see fieldTypeOf).
struct FieldType {
  FieldKind kind = FieldKind::Bool;
  std::size_t size = 0;
  std::size_t align = 1;
  void (*construct)(void* at) = nullptr;
  void (*destroy)(void* at) = nullptr;
  void (*copy)(void* dst, const void* src) = nullptr;
  // Enum
  const EnumInfo* enumInfo = nullptr;
  std::int64_t (*enumGet)(const void* at) = nullptr;
  void (*enumSet)(void* at, std::int64_t value) = nullptr;
  // Array
  const FieldType* element = nullptr;
  std::size_t (*arraySize)(const void* at) = nullptr;
  void (*arrayResize)(void* at, std::size_t n) = nullptr;
  void* (*arrayAt)(void* at, std::size_t i) = nullptr;
  // Record
  const FieldTable* record = nullptr;
  // ObjectRef, AssetRef: the target type, and reading / writing the target (a target that is not of the
  // target type is stored as empty)
  const TypeInfo* (*refType)() = nullptr;
  Object* (*refGet)(const void* at) = nullptr;
  void (*refSet)(void* at, Object* target) = nullptr;
};

// The largest value a property may hold: properties are read and written whole through a local copy.
inline constexpr std::size_t kPropertyValueMax = 128;

// One serialised field: a data member, or a property read and written through a getter and a setter.
struct FieldInfo {
  std::string name;
  std::string scriptName;  // the property scripts know it by; empty when they see it under no name
  const FieldType* type = nullptr;
  // Data members: the field's address in its owner.
  void* (*address)(void* owner, const FieldInfo& self) = nullptr;
  // Properties: copies the value out of / into the owner.
  void (*get)(const void* owner, void* out, const FieldInfo& self) = nullptr;
  void (*set)(void* owner, const void* in, const FieldInfo& self) = nullptr;
  alignas(std::max_align_t) unsigned char accessor[32] = {};  // the member or accessor pointers
  bool isProperty() const { return address == nullptr; }
};

// The field table of one engine object type (a component type, or an asset type with fields).
struct TypeFields : FieldTable {
  const TypeInfo* type = nullptr;
  // The owner that this table's fields expect, from the object (a cast to the registered type).
  void* (*owner)(Object* object) = nullptr;
};

// Registered tables of a type and of its base types, base first.
const std::vector<const TypeFields*>& fieldChain(const TypeInfo* type);
// Every registered type table, ordered by type name.
std::vector<const TypeFields*> allFieldTables();
// The serialised field of a type (or of one of its bases) by name, with its table; nullptr if none.
const FieldInfo* findField(const TypeInfo* type, std::string_view name, const TypeFields** table = nullptr);
// Human wording of what a JSON value of this type must be ("a colour", "an integer", ...).
std::string describeFieldType(const FieldType& type);
// The type's short name for references ("number", "Color", "Image.Type", "array of Injection",
// "Sprite asset", "reference to RectTransform").
std::string fieldTypeName(const FieldType& type);

namespace detail {
template <class T>
struct IsStdVector : std::false_type {};
template <class E, class A>
struct IsStdVector<std::vector<E, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using target = T;
};
template <class>
inline constexpr bool kAlwaysFalse = false;

// True for GameObject and component types: references to them name objects of the same tree.
bool isSceneObjectType(const TypeInfo* type);
TypeFields& typeTable(const TypeInfo* type, void* (*owner)(Object*));
// Appends a field, or replaces the field of the same name (registering twice is harmless).
FieldInfo& addField(FieldTable& table, std::string_view name);
void addEnumValue(EnumInfo& info, std::string_view name, std::int64_t value);
}  // namespace detail

template <class R>
class RecordReader;

// The record table of R: read from R's description on first use, or filled by ReflectRecord<R>.
template <class R>
FieldTable& recordTable() {
  static FieldTable table;
  static bool described = false;
  if (!described) {
    described = true;
    if constexpr (hasOwnDescription<R>()) {
      RecordReader<R> reader(table);
      R::describe(reader);
    }
  }
  return table;
}
// The named values of E (filled by ReflectEnum<E>).
template <class E>
EnumInfo& enumTable() {
  static EnumInfo info;
  return info;
}

template <class M>
const FieldType& fieldTypeOf();

namespace detail {
template <class M>
FieldType makeFieldType() {
  FieldType t;
  t.size = sizeof(M);
  t.align = alignof(M);
  t.construct = [](void* p) { ::new (p) M(); };
  t.destroy = [](void* p) { static_cast<M*>(p)->~M(); };
  t.copy = [](void* d, const void* s) { *static_cast<M*>(d) = *static_cast<const M*>(s); };
  if constexpr (std::is_same_v<M, bool>) {
    t.kind = FieldKind::Bool;
  } else if constexpr (std::is_enum_v<M>) {
    t.kind = FieldKind::Enum;
    t.enumInfo = &enumTable<M>();
    t.enumGet = [](const void* p) { return static_cast<std::int64_t>(*static_cast<const M*>(p)); };
    t.enumSet = [](void* p, std::int64_t v) { *static_cast<M*>(p) = static_cast<M>(v); };
  } else if constexpr (std::is_integral_v<M> && std::is_signed_v<M> && sizeof(M) == 4) {
    t.kind = FieldKind::Int;
  } else if constexpr (std::is_integral_v<M> && std::is_signed_v<M> && sizeof(M) == 8) {
    t.kind = FieldKind::Int64;
  } else if constexpr (std::is_same_v<M, float>) {
    t.kind = FieldKind::Float;
  } else if constexpr (std::is_same_v<M, double>) {
    t.kind = FieldKind::Double;
  } else if constexpr (std::is_same_v<M, std::string>) {
    t.kind = FieldKind::String;
  } else if constexpr (std::is_same_v<M, Vector2>) {
    t.kind = FieldKind::Vector2;
  } else if constexpr (std::is_same_v<M, Vector3>) {
    t.kind = FieldKind::Vector3;
  } else if constexpr (std::is_same_v<M, Vector4>) {
    t.kind = FieldKind::Vector4;
  } else if constexpr (std::is_same_v<M, Color>) {
    t.kind = FieldKind::Color;
  } else if constexpr (std::is_same_v<M, Rect>) {
    t.kind = FieldKind::Rect;
  } else if constexpr (std::is_same_v<M, Quaternion>) {
    t.kind = FieldKind::Quaternion;
  } else if constexpr (IsStdVector<M>::value) {
    using E = typename M::value_type;
    static_assert(!std::is_same_v<E, bool>,
                  "std::vector<bool> has no addressable elements: use another type");
    t.kind = FieldKind::Array;
    t.element = &fieldTypeOf<E>();
    t.arraySize = [](const void* p) { return static_cast<const M*>(p)->size(); };
    t.arrayResize = [](void* p, std::size_t n) { static_cast<M*>(p)->resize(n); };
    t.arrayAt = [](void* p, std::size_t i) -> void* { return &(*static_cast<M*>(p))[i]; };
  } else if constexpr (IsRef<M>::value) {
    using T = typename IsRef<M>::target;
    t.kind = isSceneObjectType(T::staticType()) ? FieldKind::ObjectRef : FieldKind::AssetRef;
    t.refType = [] { return T::staticType(); };
    t.refGet = [](const void* p) -> Object* { return static_cast<const M*>(p)->get(); };
    t.refSet = [](void* p, Object* o) { *static_cast<M*>(p) = M(objectCast<T>(o)); };
  } else if constexpr (std::is_class_v<M> && std::is_default_constructible_v<M> &&
                       std::is_copy_assignable_v<M>) {
    t.kind = FieldKind::Record;
    t.record = &recordTable<M>();
  } else {
    static_assert(kAlwaysFalse<M>, "this C++ type cannot be a serialised field");
  }
  return t;
}

template <class Owner, class M>
void* memberAddress(void* owner, const FieldInfo& f) {
  M Owner::*member;
  std::memcpy(&member, f.accessor, sizeof member);
  return &(static_cast<Owner*>(owner)->*member);
}

template <class Owner, class C, class M>
FieldInfo& addMember(FieldTable& table, std::string_view name, M C::*member) {
  static_assert(std::is_base_of_v<C, Owner>, "the member must belong to the registered type or a base");
  M Owner::*own = member;
  FieldInfo& f = addField(table, name);
  f.type = &fieldTypeOf<M>();
  static_assert(sizeof own <= sizeof f.accessor);
  std::memcpy(f.accessor, &own, sizeof own);
  f.address = &memberAddress<Owner, M>;
  f.get = nullptr;
  f.set = nullptr;
  return f;
}

// What a property of result type R is stored as: a pointer to an engine object as a reference to it,
// anything else as its plain type.
template <class R, class D = std::remove_cvref_t<R>>
struct StoredAs {
  using type = D;
};
template <class R, class T>
requires std::is_base_of_v<Object, std::remove_cv_t<T>>
struct StoredAs<R, T*> {
  using type = Ref<std::remove_cv_t<T>>;
};

// The stored value as the setter's parameter P takes it (a reference as its target for pointer setters).
template <class P, class V>
decltype(auto) setterArgument(const V& v) {
  if constexpr (IsRef<V>::value && std::is_pointer_v<std::remove_cvref_t<P>>)
    return v.get();
  else
    return (v);
}

template <class V>
void checkPropertyValue() {
  static_assert(sizeof(V) <= kPropertyValueMax && alignof(V) <= alignof(std::max_align_t),
                "a property's value must fit kPropertyValueMax: make it a data member (member<>) instead");
}

template <class Owner, class G, class S>
void addProperty(FieldTable& table, std::string_view name, G getter, S setter) {
  using V = typename StoredAs<typename AccessorTraits<G>::Result>::type;
  using P = typename AccessorTraits<S>::Param;
  checkPropertyValue<V>();
  FieldInfo& f = addField(table, name);
  f.type = &fieldTypeOf<V>();
  static_assert(sizeof getter + sizeof setter <= sizeof f.accessor);
  std::memcpy(f.accessor, &getter, sizeof getter);
  std::memcpy(f.accessor + sizeof getter, &setter, sizeof setter);
  f.address = nullptr;
  f.get = [](const void* owner, void* out, const FieldInfo& self) {
    G g;
    std::memcpy(&g, self.accessor, sizeof g);
    *static_cast<V*>(out) = V((static_cast<const Owner*>(owner)->*g)());
  };
  f.set = [](void* owner, const void* in, const FieldInfo& self) {
    S s;
    std::memcpy(&s, self.accessor + sizeof(G), sizeof s);
    (static_cast<Owner*>(owner)->*s)(setterArgument<P>(*static_cast<const V*>(in)));
  };
}

// A property whose accessors are compile-time constants (from a description): called directly.
template <class Owner, auto G, auto S>
struct FixedProperty {
  using V = typename StoredAs<typename AccessorTraits<decltype(G)>::Result>::type;
  using P = typename AccessorTraits<decltype(S)>::Param;
  static_assert(AccessorTraits<decltype(G)>::isConst,
                "a prefab field's getter must be a const member function");
  static void get(const void* owner, void* out, const FieldInfo&) {
    *static_cast<V*>(out) = V((static_cast<const Owner*>(owner)->*G)());
  }
  static void set(void* owner, const void* in, const FieldInfo&) {
    (static_cast<Owner*>(owner)->*S)(setterArgument<P>(*static_cast<const V*>(in)));
  }
  static FieldInfo& add(FieldTable& table, std::string_view name) {
    checkPropertyValue<V>();
    FieldInfo& f = addField(table, name);
    f.type = &fieldTypeOf<V>();
    f.address = nullptr;
    f.get = &get;
    f.set = &set;
    return f;
  }
};

template <class Owner, auto M>
struct FixedMember {
  static FieldInfo& add(FieldTable& table, std::string_view name) { return addMember<Owner>(table, name, M); }
};

// The named values a description gives an enumeration.
struct EnumReader {
  std::string_view name;
  template <class E>
  EnumReader& value(std::string_view valueName, E v) {
    EnumInfo& info = enumTable<E>();
    info.name = name;
    addEnumValue(info, valueName, static_cast<std::int64_t>(v));
    return *this;
  }
};
}  // namespace detail

// The one FieldType of a C++ value type.
template <class M>
const FieldType& fieldTypeOf() {
  static const FieldType type = detail::makeFieldType<M>();
  return type;
}

// The prefab reflection's reader of a class description (engine/core/Describe.h): every entry with a
// prefab name becomes a field of T's table, in description order.
template <class T>
class FieldReader {
 public:
  explicit FieldReader(FieldTable& table) : m_table(table) {}
  // A property; `.prefab(name)` also makes it a prefab field.
  template <class Adder>
  struct Entry {
    FieldTable* table;
    std::string_view script;
    void prefab(std::string_view name) const { Adder::add(*table, name).scriptName = script; }
  };
  // A read-only property has no prefab field (a prefab could not set it).
  struct ScriptOnly {
    template <class Never = void>
    void prefab(std::string_view) const {
      static_assert(detail::kAlwaysFalse<Never>,
                    "a prefab field needs a setter: property(name, getter<G>, setter<S>)");
    }
  };
  template <auto G>
  ScriptOnly property(std::string_view, Getter<G>) {
    return {};
  }
  template <auto G, auto S>
  Entry<detail::FixedProperty<T, G, S>> property(std::string_view script, Getter<G>, Setter<S>) {
    return {&m_table, script};
  }
  template <auto M>
  Entry<detail::FixedMember<T, M>> property(std::string_view script, Member<M>) {
    return {&m_table, script};
  }
  template <auto G, auto S>
  void prefabField(std::string_view name, Getter<G>, Setter<S>) {
    detail::FixedProperty<T, G, S>::add(m_table, name);
  }
  template <auto M>
  void prefabField(std::string_view name, Member<M>) {
    detail::FixedMember<T, M>::add(m_table, name);
  }
  detail::EnumReader enumeration(std::string_view name) { return {name}; }

 private:
  FieldTable& m_table;
};

// The reader of a record's description: its name and its fields.
template <class R>
class RecordReader {
 public:
  explicit RecordReader(FieldTable& table) : m_table(table) {}
  void record(std::string_view name) { m_table.name = name; }
  template <auto M>
  void prefabField(std::string_view name, Member<M>) {
    detail::FixedMember<R, M>::add(m_table, name);
  }

 private:
  FieldTable& m_table;
};

namespace detail {
// Reads only the enumerations of a description.
struct EnumerationReader {
  struct Ignored {
    void prefab(std::string_view) const {}
  };
  template <class... A>
  Ignored property(std::string_view, A...) {
    return {};
  }
  template <class... A>
  void prefabField(std::string_view, A...) {}
  EnumReader enumeration(std::string_view name) { return {name}; }
};
}  // namespace detail

// Reads the enumerations of a class that is no engine object (a static class such as Input), so prefab
// fields of its enumerations take their names.
template <class T>
void ReflectEnumerations() {
  detail::EnumerationReader reader;
  T::describe(reader);
}

// Whether Reflect<T> also registers T's factory with the ComponentRegistry.
enum class RegisterFactory { Yes, No };

// Registers the serialised fields of an engine object type T, read from T's own description; a component
// type is by default also registered with the ComponentRegistry, so that a host component type registers
// in one place: `Reflect<CircleImage>();`.
template <class T>
class Reflect {
 public:
  // Opens T's field table (registering T's factory first, unless told not to or T is no component) and
  // reads T's description into it.
  explicit Reflect(RegisterFactory factory = RegisterFactory::Yes) {
    if constexpr (std::is_base_of_v<Component, T>) {
      if (factory == RegisterFactory::Yes) {
        if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
          ComponentRegistry::addAbstract(T::staticType());
        else
          ComponentRegistry::add<T>();
      }
    }
    m_table = &detail::typeTable(T::staticType(), [](Object* o) -> void* { return static_cast<T*>(o); });
    FieldReader<T> reader(*m_table);
    describeOwn<T>(reader);
  }
  Reflect(const Reflect&) = delete;
  Reflect& operator=(const Reflect&) = delete;

  // Adds a data member (of T or of a base of T) as a serialised field.
  template <class C, class M>
  Reflect& field(std::string_view name, M C::*member) {
    detail::addMember<T>(*m_table, name, member);
    return *this;
  }
  // Adds a property read by a const getter and written by a setter (whole values up to kPropertyValueMax).
  template <class G, class S>
  Reflect& property(std::string_view name, G getter, S setter) {
    detail::addProperty<T>(*m_table, name, getter, setter);
    return *this;
  }

 private:
  TypeFields* m_table;
};

// Registers the fields of a record type R (a plain struct used as a field value).
template <class R>
class ReflectRecord {
 public:
  explicit ReflectRecord(std::string_view name) : m_table(&recordTable<R>()) { m_table->name = name; }
  // Adds a data member of R as a field of the record.
  template <class C, class M>
  ReflectRecord& field(std::string_view name, M C::*member) {
    detail::addMember<R>(*m_table, name, member);
    return *this;
  }

 private:
  FieldTable* m_table;
};

// Registers the named values of an enumeration E; prefab files give a value by name or by number.
template <class E>
class ReflectEnum {
 public:
  explicit ReflectEnum(std::string_view name) : m_info(&enumTable<E>()) { m_info->name = name; }
  // Adds one named value.
  ReflectEnum& value(std::string_view name, E v) {
    detail::addEnumValue(*m_info, name, static_cast<std::int64_t>(v));
    return *this;
  }

 private:
  EnumInfo* m_info;
};

// Generic access to one field of a live object (or to an element or record field inside one):
// what the host uses to inject editor-set values and the script layer to read them.
class FieldRef {
 public:
  FieldRef() = default;
  // The field `name` of an object (searched in its type and base types); empty when it has none.
  static FieldRef of(Object* object, std::string_view name);
  // Every serialised field of an object, base types' fields first.
  static std::vector<FieldRef> all(Object* object);
  // A field of a record or component whose owner address is `owner`.
  FieldRef(void* owner, const FieldInfo& field);
  // A value of a known type at an address (array elements, record values).
  FieldRef(void* address, const FieldType& type) : m_address(address), m_type(&type) {}

  // False for the empty reference.
  explicit operator bool() const { return m_type != nullptr; }
  // The value's type and kind.
  const FieldType& type() const { return *m_type; }
  FieldKind kind() const { return m_type->kind; }
  // The field's name; empty for an element.
  std::string_view name() const;

  // Reads the value as its exact C++ type V; throws std::logic_error when V is another type.
  template <class V>
  V get() const {
    check(fieldTypeOf<V>());
    V v{};
    read(&v);
    return v;
  }
  // Writes the value as its exact C++ type V; throws std::logic_error when V is another type.
  template <class V>
  void set(const V& v) const {
    check(fieldTypeOf<V>());
    write(&v);
  }
  // Copies the value out into storage of the field's type / in from such storage.
  void read(void* out) const;
  void write(const void* in) const;

  // Enumerations: the value as a number.
  std::int64_t enumValue() const;
  void setEnumValue(std::int64_t value) const;
  // Arrays: element count, resizing and elements.
  std::size_t size() const;
  void resize(std::size_t n) const;
  FieldRef at(std::size_t index) const;
  // Records: a field by name; empty when there is none.
  FieldRef field(std::string_view name) const;
  // References: the target (nullptr when empty or destroyed); setObject refuses a target of the wrong type.
  Object* object() const;
  bool setObject(Object* target) const;

 private:
  void check(const FieldType& expected) const;
  void* address() const;  // throws for properties, whose value lives behind accessors
  void* m_owner = nullptr;
  const FieldInfo* m_field = nullptr;
  void* m_address = nullptr;
  const FieldType* m_type = nullptr;
};

}  // namespace korva
