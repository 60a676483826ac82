/*
 * Turns a serialized descriptor set into linked message and enum types and answers lookups by name
 * and number. A load first reads the whole set into plain structures and checks its names, and
 * changes the schema after both have succeeded. It then defines the types, attaches extensions,
 * links fields to the types they name and settles their kinds. Type lookups go through indexes of
 * raw field pointers, so whatever changes a type's fields or values must call reindex() before the
 * next lookup. Types stay allocated when cleared, and a name that is referred to but not defined
 * gets a placeholder that a later load can fill.
 */
#include "binding/pb/PbSchema.h"

#include "binding/pb/PbWire.h"

#include <algorithm>

namespace korva::binding::pb {

namespace {

// Indexed by the numeric value of Kind, which is also the type number in a descriptor, since load
// casts one to the other. The order must follow both.
constexpr const char* kKindNames[] = {
    nullptr, "double",  "float", "int64",  "uint64", "int32",    "fixed64",  "fixed32", "bool",  "string",
    "group", "message", "bytes", "uint32", "enum",   "sfixed32", "sfixed64", "sint32",  "sint64"};

// The parts of descriptor.proto that the schema keeps, read into plain structures first so that a
// damaged set is refused before anything changes.
struct FieldProto {
  std::string name, extendee, typeName, defaultValue;
  int32_t number = 0;
  // load reads 3 as repeated and 2 as required; any other value, like this default, is an optional
  // field.
  int label = 1;
  int type = 0;
  // An index into the message's oneofs. Since 0 is the first oneof, -1 stands for none.
  int oneof = -1;
  int packed = -1;  // -1 unset, else the option's value
  bool hasDefault = false;
  bool proto3Optional = false;
  size_t at = 0;  // where its bytes start, for the error of a field without a name
};

struct EnumProto {
  std::string name;
  std::vector<EnumValue> values;
  size_t at = 0;
};

struct MessageProto {
  std::string name;
  size_t at = 0;
  std::vector<FieldProto> fields, extensions;
  // A vector of the type still being defined is allowed since C++17, because the type is complete
  // before the vector is used.
  std::vector<MessageProto> nested;
  std::vector<EnumProto> enums;
  std::vector<std::string> oneofs;
  bool mapEntry = false;
};

struct FileProto {
  std::string package, syntax;
  std::vector<MessageProto> messages;
  std::vector<EnumProto> enums;
  std::vector<FieldProto> extensions;
};

// Reads one descriptor message; remembers where it failed.
class ProtoReader {
 public:
  // Nested readers are views into this same buffer, so subtracting m_begin from their pointers
  // gives offsets in the whole set. The bytes must outlive the reader.
  ProtoReader(std::string_view all) : m_begin(reinterpret_cast<const uint8_t*>(all.data())) {}

  bool fileSet(Reader r, std::vector<FileProto>& files) {
    return each(r, [&](uint32_t number, uint32_t type, Reader& in) {
      if (number == 1 && type == kBytes)
        return sub(in, [&](Reader s) { return file(s, files.emplace_back()); });
      return skip(in, type, number);
    });
  }

  size_t failedAt = 0;
  std::string why;

 private:
  // Reads every field of one message; a value that cannot be read fails at the offset where it starts.
  template <class Fn>
  bool each(Reader& r, Fn&& fn) {
    // A tag holds the field number above three bits of wire type: 0x0A is field 1 with type 2.
    // Numbers run from 1 to 2^29 - 1. The callback must consume the value, or the next round would
    // read it as a tag.
    while (r.p < r.end) {
      const uint8_t* at = r.p;
      uint64_t tag = 0;
      if (!r.varint(tag) || (tag >> 3) == 0 || (tag >> 3) > 0x1fffffff) return fail(at, "invalid tag");
      const uint8_t* value = r.p;
      if (!fn(static_cast<uint32_t>(tag >> 3), static_cast<uint32_t>(tag & 7), r))
        return fail(value, "invalid value");
    }
    return true;
  }
  size_t offsetOf(const Reader& r) const { return static_cast<size_t>(r.p - m_begin); }
  bool fail(const uint8_t* at, const char* reason) {
    // The innermost message fails first and its callers fail after it on the way out, so keeping
    // the first report gives the most exact offset.
    if (why.empty()) {
      failedAt = static_cast<size_t>(at - m_begin);
      why = reason;
    }
    return false;
  }
  template <class Fn>
  bool sub(Reader& r, Fn&& fn) {
    std::string_view bytes;
    if (!r.bytes(bytes)) return false;
    // Bounds the recursion, so deeply nested input is refused instead of exhausting the stack. A
    // file is depth 1, its messages 2, their fields 3. The early return leaves the count raised,
    // which does no harm because a failure ends the whole read.
    if (++m_depth > 64) return false;
    const bool ok = fn(Reader(bytes.data(), bytes.size()));
    --m_depth;
    return ok;
  }
  static bool skip(Reader& r, uint32_t type, uint32_t number) { return r.skip(type, number); }
  static bool text(Reader& r, uint32_t type, std::string& out) {
    std::string_view bytes;
    if (type != kBytes || !r.bytes(bytes)) return false;
    // A field that occurs again overwrites the earlier text, so the last one counts.
    out.assign(bytes);
    return true;
  }
  template <class T>
  static bool integer(Reader& r, uint32_t type, T& out) {
    uint64_t v = 0;
    if (type != kVarint || !r.varint(v)) return false;
    // Narrowing keeps the low bits, so a negative int32 sent as a 64-bit varint comes back
    // negative. For a bool, any nonzero value is true.
    out = static_cast<T>(v);
    return true;
  }

  // A known field with the wrong wire type fails the load, while unknown fields are skipped. The
  // element added by emplace_back is filled by reference, which stays valid because its vector
  // does not grow until that element has been read.
  bool file(Reader r, FileProto& f) {
    return each(r, [&](uint32_t number, uint32_t type, Reader& in) {
      switch (number) {
        case 2:
          return text(in, type, f.package);
        case 4:
          return type == kBytes && sub(in, [&](Reader s) { return message(s, f.messages.emplace_back()); });
        case 5:
          return type == kBytes && sub(in, [&](Reader s) { return enumType(s, f.enums.emplace_back()); });
        case 7:
          return type == kBytes && sub(in, [&](Reader s) { return field(s, f.extensions.emplace_back()); });
        case 12:
          return text(in, type, f.syntax);
        default:
          return skip(in, type, number);
      }
    });
  }

  bool message(Reader r, MessageProto& m) {
    // Taken before reading, while r still stands at the first byte of the message.
    m.at = offsetOf(r);
    return each(r, [&](uint32_t number, uint32_t type, Reader& in) {
      switch (number) {
        case 1:
          return text(in, type, m.name);
        case 2:
          return type == kBytes && sub(in, [&](Reader s) { return field(s, m.fields.emplace_back()); });
        case 3:
          return type == kBytes && sub(in, [&](Reader s) { return message(s, m.nested.emplace_back()); });
        case 4:
          return type == kBytes && sub(in, [&](Reader s) { return enumType(s, m.enums.emplace_back()); });
        case 6:
          return type == kBytes && sub(in, [&](Reader s) { return field(s, m.extensions.emplace_back()); });
        case 7:
          // Of the message options just field 7, the map entry mark, is kept.
          return type == kBytes && sub(in, [&](Reader s) {
                   return each(s, [&](uint32_t n, uint32_t t, Reader& o) {
                     return n == 7 ? integer(o, t, m.mapEntry) : skip(o, t, n);
                   });
                 });
        case 8:
          return type == kBytes && sub(in, [&](Reader s) {
                   // Each oneof is added even when it has no name, so positions here match the
                   // indexes that fields carry.
                   std::string& name = m.oneofs.emplace_back();
                   return each(s, [&](uint32_t n, uint32_t t, Reader& o) {
                     return n == 1 ? text(o, t, name) : skip(o, t, n);
                   });
                 });
        default:
          return skip(in, type, number);
      }
    });
  }

  bool field(Reader r, FieldProto& f) {
    f.at = offsetOf(r);
    return each(r, [&](uint32_t number, uint32_t type, Reader& in) {
      switch (number) {
        case 1:
          return text(in, type, f.name);
        case 2:
          return text(in, type, f.extendee);
        case 3:
          return integer(in, type, f.number);
        case 4:
          return integer(in, type, f.label);
        case 5:
          return integer(in, type, f.type);
        case 6:
          return text(in, type, f.typeName);
        case 7:
          // Noted apart from the text because a declared default may be the empty string.
          f.hasDefault = true;
          return text(in, type, f.defaultValue);
        case 8:
          return type == kBytes && sub(in, [&](Reader s) {
                   return each(s, [&](uint32_t n, uint32_t t, Reader& o) {
                     // f.packed stays -1 when the option is absent, so load can tell an explicit
                     // false from no choice.
                     if (n != 2) return skip(o, t, n);
                     bool packed = false;
                     if (!integer(o, t, packed)) return false;
                     f.packed = packed ? 1 : 0;
                     return true;
                   });
                 });
        case 9:
          return integer(in, type, f.oneof);
        case 17:
          return integer(in, type, f.proto3Optional);
        default:
          return skip(in, type, number);
      }
    });
  }

  bool enumType(Reader r, EnumProto& e) {
    e.at = offsetOf(r);
    return each(r, [&](uint32_t number, uint32_t type, Reader& in) {
      if (number == 1) return text(in, type, e.name);
      if (number != 2) return skip(in, type, number);
      return type == kBytes && sub(in, [&](Reader s) {
               EnumValue& v = e.values.emplace_back();
               return each(s, [&](uint32_t n, uint32_t t, Reader& o) {
                 if (n == 1) return text(o, t, v.name);
                 if (n == 2) return integer(o, t, v.number);
                 return skip(o, t, n);
               });
             });
    });
  }

  const uint8_t* m_begin;
  int m_depth = 0;
};

// Every message, enum and field must have a name (a set without them is damaged); false with the
// offset of the first one that has none.
bool checkNames(const std::vector<FileProto>& files, size_t& offset, std::string& error) {
  // Writes the offset on failure alone; load relies on this, having already set it to the full
  // size for success.
  auto fail = [&](size_t at, const char* what) {
    offset = at;
    error = what;
    return false;
  };
  auto fields = [&](const std::vector<FieldProto>& list) {
    for (const FieldProto& f : list)
      if (f.name.empty()) return fail(f.at, "a field without a name");
    return true;
  };
  auto enums = [&](const std::vector<EnumProto>& list) {
    for (const EnumProto& e : list)
      if (e.name.empty()) return fail(e.at, "an enum without a name");
    return true;
  };
  // A lambda cannot name itself inside its own body, so it receives itself as an argument to
  // recurse into nested messages.
  auto message = [&](auto& self, const MessageProto& m) -> bool {
    if (m.name.empty()) return fail(m.at, "a message without a name");
    if (!fields(m.fields) || !fields(m.extensions) || !enums(m.enums)) return false;
    for (const MessageProto& n : m.nested)
      if (!self(self, n)) return false;
    return true;
  };
  for (const FileProto& file : files) {
    if (!fields(file.extensions) || !enums(file.enums)) return false;
    for (const MessageProto& m : file.messages)
      if (!message(message, m)) return false;
  }
  return true;
}

}  // namespace

// Null for kinds that need a type name to mean anything, for the empty first entry and for values
// past the table. kindFromName does accept "message", "enum" and "group".
const char* kindName(Kind kind) {
  const auto k = static_cast<size_t>(kind);
  if (kind == Kind::Message || kind == Kind::Enum || kind == Kind::Group || k >= std::size(kKindNames))
    return nullptr;
  return kKindNames[k];
}

Kind kindFromName(std::string_view name) {
  // Starts at 1 because entry 0 is null and cannot be compared as text.
  for (size_t k = 1; k < std::size(kKindNames); ++k)
    if (name == kKindNames[k]) return static_cast<Kind>(k);
  return Kind::None;
}

// Leaves the numeric kinds, bool and enum, whose values can follow one another without a tag each.
bool isPackable(Kind kind) {
  return kind != Kind::None && kind != Kind::String && kind != Kind::Bytes && kind != Kind::Message &&
         kind != Kind::Group;
}

const Field* Type::field(int32_t number) const {
  // The array covers small numbers, with null in the gaps. A number past its end falls through to
  // the map and is simply not found there.
  if (number >= 0 && static_cast<size_t>(number) < m_byNumber.size()) return m_byNumber[number];
  if (m_sparse.empty()) return nullptr;
  const auto it = m_sparse.find(number);
  return it == m_sparse.end() ? nullptr : it->second;
}

const Field* Type::field(std::string_view name) const {
  const auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

const EnumValue* Type::value(std::string_view name) const {
  // Among equal names the first declared wins.
  for (const EnumValue& v : values)
    if (v.name == name) return &v;
  return nullptr;
}

const EnumValue* Type::value(int32_t number) const {
  const auto it = m_valueByNumber.find(number);
  return it == m_valueByNumber.end() ? nullptr : &values[it->second];
}

// Rebuilds every lookup from fields and values. The indexes hold raw pointers into fields, so they
// dangle after a field is erased until this has run.
void Type::reindex() {
  ++version;
  ordered.clear();
  m_byNumber.clear();
  m_sparse.clear();
  m_byName.clear();
  m_valueByNumber.clear();
  for (const auto& f : fields) {
    // The position before sorting, so index follows the order of fields and not the field numbers.
    f->index = static_cast<int>(ordered.size());
    ordered.push_back(f.get());
    m_byName[f->name] = f.get();
  }
  // Stable, so fields with equal numbers keep their order in fields and the last of them is the
  // one found by number.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Field* a, const Field* b) { return a->number < b->number; });
  for (Field* f : ordered) {
    // The limit keeps one large number from inflating the array. Fields 1 and 300 give an array of
    // two entries and one map entry.
    if (f->number >= 0 && f->number < 256) {
      if (m_byNumber.size() <= static_cast<size_t>(f->number)) m_byNumber.resize(f->number + 1, nullptr);
      m_byNumber[f->number] = f;
    } else {
      m_sparse[f->number] = f;
    }
  }
  // Of aliases, the last value declared for a number names it.
  for (size_t i = 0; i < values.size(); ++i) m_valueByNumber[values[i].number] = i;
}

// Expects the name with its leading dot and creates a placeholder when it is new, without marking
// it defined. The basename of ".a.B" is "B".
Type* Schema::get(const std::string& fullName) {
  auto& slot = m_types[fullName];
  if (!slot) {
    slot = std::make_unique<Type>();
    slot->name = fullName;
    const size_t dot = fullName.rfind('.');
    slot->basename = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    slot->order = m_order.size();
    m_order.push_back(slot.get());
  }
  return slot.get();
}

Type* Schema::named(std::string_view name) const {
  std::string key;
  // Callers may leave out the leading dot: "a.B" is looked up as ".a.B". Placeholders and cleared
  // types are returned too; find filters them out.
  if (name.empty() || name[0] != '.') key = ".";
  key.append(name);
  const auto it = m_types.find(key);
  return it == m_types.end() ? nullptr : it->second.get();
}

Type* Schema::find(std::string_view name) const {
  Type* t = named(name);
  return t != nullptr && t->defined ? t : nullptr;
}

namespace {
// Empties the type but keeps its object and name, so fields elsewhere that point at it stay valid
// and a later load fills the same object.
void forget(Type* t) {
  t->defined = false;
  t->cleared = true;
  t->fields.clear();
  t->values.clear();
  t->oneofs.clear();
  t->reindex();
}
}  // namespace

// Types are never freed: the Lua side keys hooks and defaults by their addresses, also in other Lua
// states that share this schema, so an address must never come back as another type.
void Schema::clear() {
  for (Type* t : m_order)
    if (t->defined) forget(t);
  ++m_generation;
}

void Schema::clear(std::string_view name) {
  Type* t = find(name);
  if (t == nullptr) return;
  forget(t);
  ++m_generation;
}

bool Schema::clearField(std::string_view type, std::string_view field) {
  Type* t = find(type);
  if (t == nullptr || t->field(field) == nullptr) return false;
  // Destroys the field that the indexes still point to, so reindex must follow before any lookup.
  std::erase_if(t->fields, [&](const std::unique_ptr<Field>& f) { return f->name == field; });
  t->reindex();
  ++m_generation;
  return true;
}

bool Schema::load(std::string_view bytes, size_t& offset, std::string& error) {
  std::vector<FileProto> files;
  ProtoReader reader(bytes);
  if (!reader.fileSet(Reader(bytes.data(), bytes.size()), files)) {
    offset = reader.failedAt;
    error = reader.why.empty() ? "invalid descriptor set" : reader.why;
    return false;
  }
  // The offset reported on success; checkNames replaces it if a name is missing.
  offset = bytes.size();
  if (!checkNames(files, offset, error)) return false;

  // Types whose fields or values change in this load. One may appear twice, which the steps below
  // tolerate.
  std::vector<Type*> touched;

  auto makeField = [&](const FieldProto& p, const std::string& scope, bool proto3, Type* owner) -> Field* {
    auto f = std::make_unique<Field>();
    f->name = p.name;
    f->number = p.number;
    // An unknown type number becomes kind 0 and may be settled later from the type that the field
    // names.
    f->kind = static_cast<Kind>(p.type >= 0 && p.type <= 18 ? p.type : 0);
    f->repeated = p.label == 3;
    f->required = p.label == 2;
    f->oneof = p.oneof;
    f->hasDefault = p.hasDefault;
    f->defaultText = p.defaultValue;
    f->extension = !p.extendee.empty();
    // Whether an unset field can be told from one holding its default. A plain proto3 field
    // cannot; one in a oneof or marked optional can.
    f->presence = !f->repeated && (!proto3 || p.oneof >= 0 || p.proto3Optional);
    if (p.packed >= 0)
      f->packed = p.packed == 1;
    else
      f->packed = proto3 && f->repeated;
    f->typeName = p.typeName;
    Field* raw = f.get();
    if (!p.typeName.empty()) {
      // The scope is kept because the name may be relative and its target may not be defined yet.
      raw->scope = scope;
      raw->unresolved = true;
    }
    owner->fields.push_back(std::move(f));
    return raw;
  };

  // Put off until all types are defined, since an extension may come before the message it
  // extends. Each keeps the scope and syntax it was declared under.
  std::vector<std::pair<FieldProto, std::pair<std::string, bool>>> extensions;

  auto defineEnum = [&](const EnumProto& e, const std::string& scope) {
    Type* t = get(scope + "." + e.name);
    t->defined = true;
    t->cleared = false;
    t->isEnum = true;
    t->values = e.values;
    touched.push_back(t);
  };

  auto defineMessage = [&](auto& self, const MessageProto& m, const std::string& scope, bool proto3) -> void {
    const std::string full = scope + "." + m.name;
    Type* t = get(full);
    t->defined = true;
    t->cleared = false;
    t->isEnum = false;
    t->isMap = m.mapEntry;
    t->proto3 = proto3;
    t->oneofs = m.oneofs;
    // A new definition replaces the old fields; extensions other files added stay.
    std::erase_if(t->fields, [](const std::unique_ptr<Field>& f) { return !f->extension; });
    for (const FieldProto& p : m.fields) makeField(p, full, proto3, t);
    // Drops indexes past the declared oneofs, also on extensions kept from an earlier definition
    // whose oneofs have just been replaced.
    for (auto& f : t->fields)
      if (f->oneof >= static_cast<int>(t->oneofs.size())) f->oneof = -1;
    touched.push_back(t);
    for (const EnumProto& e : m.enums) defineEnum(e, full);
    for (const MessageProto& n : m.nested) self(self, n, full, proto3);
    for (const FieldProto& x : m.extensions) extensions.push_back({x, {full, proto3}});
  };

  for (const FileProto& file : files) {
    const std::string scope = file.package.empty() ? "" : "." + file.package;
    // A missing syntax, like any text other than "proto3", selects the proto2 rules.
    const bool proto3 = file.syntax == "proto3";
    for (const EnumProto& e : file.enums) defineEnum(e, scope);
    for (const MessageProto& m : file.messages) defineMessage(defineMessage, m, scope, proto3);
    for (const FieldProto& x : file.extensions) extensions.push_back({x, {scope, proto3}});
  }

  // Resolves a possibly relative name from scope outwards, as .proto text means it.
  auto resolve = [&](const std::string& name, const std::string& scope) -> std::string {
    if (!name.empty() && name[0] == '.') return name;
    // For "B.C" in scope ".p.A" this tries ".p.A.B.C", ".p.B.C" and ".B.C". Placeholders do not
    // count as found. If nothing matches, the result is the outermost name, ".B.C".
    std::string s = scope;
    for (;;) {
      const std::string candidate = s + "." + name;
      const auto it = m_types.find(candidate);
      if (it != m_types.end() && it->second->defined) return candidate;
      if (s.empty()) break;
      const size_t dot = s.rfind('.');
      s = dot == std::string::npos ? "" : s.substr(0, dot);
    }
    return "." + name;
  };

  for (auto& entry : extensions) {
    const FieldProto& proto = entry.first;
    const auto& where = entry.second;
    Type* target = get(resolve(proto.extendee, where.first));
    // Loading the same extension again replaces it by name instead of adding a second field.
    std::erase_if(target->fields, [&](const std::unique_ptr<Field>& f) { return f->name == proto.name; });
    // An extension follows the rules of the file that declares it.
    makeField(proto, where.first, where.second, target);
    touched.push_back(target);
  }

  // Fields are resolved once every definition of this load is in place (a later definition of the same
  // type may have replaced earlier fields).
  for (Type* owner : touched)
    for (auto& f : owner->fields) {
      // Skips fields linked before, also when their owner is listed twice.
      if (!f->unresolved) continue;
      f->unresolved = false;
      // The first character exists, because makeField sets unresolved only for a name that is not
      // empty.
      const bool relative = f->typeName[0] != '.';
      Type* t = get(resolve(f->typeName, f->scope));
      // A relative name that found nothing keeps its text and scope, so a later load can search
      // again.
      if (relative && !t->defined)
        f->relativeName = f->typeName;
      else
        f->scope.clear();
      f->typeName = t->name;
      f->type = t;
    }
  // Relative names that named nothing before may name a type this load defined.
  for (size_t i = 0; i < m_order.size(); ++i)
    for (auto& f : m_order[i]->fields)
      if (!f->relativeName.empty() && f->type != nullptr && !f->type->defined) {
        // get() may append to m_order, which is why the outer loop counts by index. A field naming
        // "B" in scope ".p.A" first points at the placeholder ".B"; once a load defines ".p.B", it
        // is moved there.
        Type* t = get(resolve(f->relativeName, f->scope));
        f->typeName = t->name;
        f->type = t;
        if (t->defined) {
          f->relativeName.clear();
          f->scope.clear();
        }
      }
  // Kinds left out by a lenient compiler follow from the type named; maps are never packed.
  for (Type* t : m_order)
    for (auto& f : t->fields) {
      // These kinds mean nothing without a type, so a field that names none loses its kind.
      if (f->type == nullptr && (f->kind == Kind::Message || f->kind == Kind::Group || f->kind == Kind::Enum))
        f->kind = Kind::None;
      // Runs over every type, since a placeholder used by an older field may just have become
      // defined. A field read as Message whose type is an enum becomes Enum; Group is left alone.
      if (f->type != nullptr &&
          (f->kind == Kind::None || f->kind == Kind::Enum || f->kind == Kind::Message) && f->type->defined)
        f->kind = f->type->isEnum ? Kind::Enum : (f->kind == Kind::None ? Kind::Message : f->kind);
      // Undoes the proto3 packed default for repeated strings, bytes and messages.
      if (!isPackable(f->kind)) f->packed = false;
      // A single message field can be absent even in proto3, which the rule in makeField does not
      // cover.
      if (f->kind == Kind::Message || f->kind == Kind::Group) f->presence = !f->repeated;
    }
  // Comes last, when the field lists are final. Types outside this list had at most links, kinds
  // and flags changed, which the indexes do not hold.
  for (Type* t : touched) t->reindex();
  ++m_generation;
  return true;
}

}  // namespace korva::binding::pb
