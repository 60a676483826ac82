#pragma once

// The message and enum types a "pb" state knows, read from serialised FileDescriptorSets (what
// `protoc -o` writes, or a run-time .proto compiler in Lua). Loading is lenient: a type may be loaded
// again (its new definition replaces the old one), named before it is defined (forward references,
// also across loads), extended by later files, and proto2 and proto3 files mix in one schema. Nothing
// here touches Lua.

#include "binding/pb/PbWire.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korva::binding::pb {

// Field kinds, numbered as in FieldDescriptorProto.Type.
enum class Kind : uint8_t {
  None = 0,
  Double = 1,
  Float = 2,
  Int64 = 3,
  Uint64 = 4,
  Int32 = 5,
  Fixed64 = 6,
  Fixed32 = 7,
  Bool = 8,
  String = 9,
  Group = 10,
  Message = 11,
  Bytes = 12,
  Uint32 = 13,
  Enum = 14,
  Sfixed32 = 15,
  Sfixed64 = 16,
  Sint32 = 17,
  Sint64 = 18,
};

// The kind's name as .proto text writes it ("int32"), or nullptr for message, enum and group.
const char* kindName(Kind kind);
// The kind named by .proto text ("sint64"), or Kind::None.
Kind kindFromName(std::string_view name);
// True for kinds a packed repeated field may hold (every number, bool and enum).
bool isPackable(Kind kind);
// The wire type a value of the kind is written with (kUnknownWire for Kind::None).
inline WireType wireOf(Kind kind) {
  switch (kind) {
    case Kind::None:
      return kUnknownWire;
    case Kind::Double:
    case Kind::Fixed64:
    case Kind::Sfixed64:
      return kFixed64;
    case Kind::Float:
    case Kind::Fixed32:
    case Kind::Sfixed32:
      return kFixed32;
    case Kind::String:
    case Kind::Bytes:
    case Kind::Message:
      return kBytes;
    case Kind::Group:
      return kGroupStart;
    default:
      return kVarint;
  }
}

struct Type;

struct Field {
  std::string name;
  int32_t number = 0;
  int index = 0;  // position in Type::fields
  Kind kind = Kind::None;
  bool repeated = false;
  bool required = false;
  bool packed = false;
  // True when the field is present or absent rather than defaulted: proto2 fields, messages, oneof
  // members and proto3 `optional`.
  bool presence = false;
  bool extension = false;
  bool hasDefault = false;
  int oneof = -1;  // index into Type::oneofs (a proto3 `optional` field has a hidden oneof of its own)
  std::string defaultText;
  std::string typeName;  // full name of the message or enum type, with a leading "."
  Type* type = nullptr;  // resolved typeName (it may still be undefined)
  // A relative type name as written and the scope it was written in, kept while it names no loaded
  // type: a later load may define it.
  std::string relativeName;
  std::string scope;
  bool unresolved = false;  // typeName still as written, during a load
};

struct EnumValue {
  std::string name;
  int32_t number = 0;
};

struct Type {
  std::string name;      // ".pkg.Outer.Inner"
  std::string basename;  // "Inner"
  bool defined = false;  // loaded, rather than only named by a field
  // Defined once and then removed by Schema::clear(name): fields of this type are left out both ways
  // until it is loaded again (a type only named and never loaded reads and writes as an empty message).
  bool cleared = false;
  size_t order = 0;  // position in Schema::types()
  bool isEnum = false;
  bool isMap = false;
  bool proto3 = false;
  uint32_t version = 0;                        // changes whenever the definition does
  std::vector<std::unique_ptr<Field>> fields;  // declaration order
  std::vector<Field*> ordered;                 // by number
  std::vector<std::string> oneofs;
  std::vector<EnumValue> values;

  // Field lookup by the address of an interned script string; filled and used by the Lua encoder for
  // the Lua state that owns keyCacheOwner (the strings are interned per state).
  mutable std::vector<std::pair<const void*, const Field*>> keyCache;
  mutable uint32_t keyCacheVersion = ~0u;
  mutable const void* keyCacheOwner = nullptr;

  // Finds a field by number or name; nullptr when there is none.
  const Field* field(int32_t number) const;
  const Field* field(std::string_view name) const;
  // Finds an enum value by name or number (the last name declared for it); nullptr when there is none.
  const EnumValue* value(std::string_view name) const;
  const EnumValue* value(int32_t number) const;

  // Rebuilds the lookups after the fields or values changed.
  void reindex();

 private:
  std::vector<Field*> m_byNumber;  // dense index for small numbers
  std::unordered_map<int32_t, Field*> m_sparse;
  std::unordered_map<std::string_view, Field*> m_byName;
  std::unordered_map<int32_t, size_t> m_valueByNumber;
};

class Schema {
 public:
  // Adds the files of a serialised FileDescriptorSet. Returns true, or false with the 0-based offset of
  // the value where reading stopped and why; a failed load changes nothing.
  bool load(std::string_view bytes, size_t& offset, std::string& error);

  // Finds a defined type by its full name, with or without the leading "."; nullptr when unknown.
  Type* find(std::string_view name) const;

  // Forgets every type.
  void clear();
  // Forgets one type; fields that name it are left out until it is loaded again.
  void clear(std::string_view name);
  // Removes one field of a defined type; false when there is no such field.
  bool clearField(std::string_view type, std::string_view field);

  // Every type ever named, in the order they were first seen (undefined ones included).
  const std::vector<Type*>& types() const { return m_order; }
  // Finds a type by its full name, defined or not; nullptr when it was never named.
  Type* named(std::string_view name) const;

  // Changes whenever a load or clear does.
  uint64_t generation() const { return m_generation; }

 private:
  Type* get(const std::string& fullName);

  std::unordered_map<std::string, std::unique_ptr<Type>> m_types;  // keyed by ".full.Name"
  std::vector<Type*> m_order;
  uint64_t m_generation = 0;
};

}  // namespace korva::binding::pb
