// Prefab and scene text to TreeData: checks every key, component type, field value and reference.
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/TextMatch.h"
#include "engine/core/Transform.h"
#include "engine/scene/LoadError.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/TreeData.h"

namespace korva::detail {

namespace {
using json = nlohmann::json;

// Deepest "children" nesting accepted. A root is at depth 0, so depth 512 still passes and 513
// fails; parseObject calls itself once per level, so this also bounds its use of the stack.
constexpr int kMaxDepth = 512;

// Where in the file a fault is: each part is named when known.
struct Where {
  std::string object, component, field;
  std::string line;  // "line N: ", when known
  // Joins the parts that are set with ", " and skips the empty ones, so object "Root" with field
  // "m_x" and no component gives "object 'Root', field 'm_x'". The line prefix goes in front; with
  // nothing set the result is empty, which fail tests for.
  std::string text() const {
    std::string s;
    auto add = [&](const char* what, const std::string& v) {
      if (v.empty()) return;
      if (!s.empty()) s += ", ";
      s += std::string(what) + " '" + v + "'";
    };
    add("object", object);
    add("component", component);
    add("field", field);
    return line + s;
  }
};

const char* jsonKind(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    // The JSON library stores non-negative literals as unsigned and negative ones as signed; both
    // read the same in a message.
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a number";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

// The value 0 to 15 of a hex digit in either case, or -1 for any other character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" or "#RRGGBBAA" to 0..1 channels; false when malformed.
bool parseHexColour(const std::string& s, std::array<float, 4>& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  // Alpha starts at 1 so that the six-digit form, whose loop runs only three times, comes out
  // opaque.
  out = {0, 0, 0, 1};
  for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
    int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    // Two digits make one byte: "80" is 8 * 16 + 0 = 128, stored as 128 / 255, about 0.502. On a
    // bad later digit the earlier channels are already written, so out counts only when true is
    // returned.
    out[i] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  return true;
}

// "line N: " for the line of the first key `key` in the JSON text at or after the first mention of `near`
// (a component's type), or "" when the key is not written there plainly.
std::string lineOfKey(std::string_view text, const std::string& key, const std::string& near) {
  size_t from = near.empty() ? 0 : text.find("\"" + near + "\"");
  // When the type is not written literally in the text, the search covers the whole file instead.
  if (from == std::string_view::npos) from = 0;
  const std::string quoted = "\"" + key + "\"";
  for (size_t at = text.find(quoted, from); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
    size_t colon = text.find_first_not_of(" \t\r\n", at + quoted.size());
    // A quoted match counts as a key only if a colon follows, with whitespace allowed between; the
    // same word used as a string value is passed over.
    if (colon == std::string_view::npos || text[colon] != ':') continue;
    return "line " + std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n')) + ": ";
  }
  return {};
}

// Fills a TreeData in two passes. parseObject walks the JSON depth first, appends nodes and
// converts field values, leaving object references as marked path text; resolveLinks then turns
// those paths into nodes and slots, which must wait until every node and root is in the tree.
// Faults leave through fail as a LoadError, with a Where passed along to say how far the parser
// had got.
class Parser {
 public:
  // Holds only a reference to the tree and a view of the text, so both must outlive the parser.
  explicit Parser(TreeData& out, std::string_view text = {}) : m_out(out), m_text(text) {}

  // Builds the message from the tree's kind and source, which therefore have to be set before
  // anything can fail. An example is "Failed to load scene 'a.json': object 'Root': 'tag' must be
  // a string".
  [[noreturn]] void fail(const Where& where, const std::string& reason) const {
    std::string w = where.text();
    throw LoadError("Failed to load " + m_out.kind + " '" + m_out.source +
                    "': " + (w.empty() ? "" : w + ": ") + reason);
  }

  // Appends one object and then, by recursion, its children. Until the name is read, messages call
  // the object by its position: "#0" for the first root, "Root/#2" for the third child of Root.
  // After that they use its path.
  void parseObject(const json& j, int parent, const std::string& parentPath, size_t index, int depth) {
    Where where;
    where.object =
        parentPath.empty() ? "#" + std::to_string(index) : parentPath + "/#" + std::to_string(index);
    if (!j.is_object()) fail(where, std::string("expected an object, found ") + jsonKind(j));
    if (depth > kMaxDepth) fail(where, "objects are nested too deeply");
    Node node;
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) fail(where, "'name' must be a string");
      node.name = it->get<std::string>();
    }
    node.path = parentPath.empty() ? node.name : parentPath + "/" + node.name;
    where.object = node.path;
    node.parent = parent;
    // Any key not handled here or skipped for separate treatment is an error, so a misspelt key
    // cannot pass silently.
    for (auto& [key, v] : j.items()) {
      if (key == "name" || key == "components" || key == "children") continue;
      if (key == "active" || key == "rect") {
        if (!v.is_boolean()) fail(where, "'" + key + "' must be true or false");
        (key == "active" ? node.active : node.rect) = v.get<bool>();
      } else if (key == "layer") {
        // An unsigned number too big for 64 signed bits turns negative in the conversion, so the
        // test for values below 0 rejects it as well.
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 31)
          fail(where, "'layer' must be an integer from 0 to 31");
        node.layer = v.get<int>();
      } else if (key == "tag") {
        if (!v.is_string()) fail(where, "'tag' must be a string");
        node.tag = v.get<std::string>();
      } else {
        fail(where, "unknown key '" + key + "'");
      }
    }
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) fail(where, "'components' must be an array");
      for (const json& c : *it) parseComponent(c, node, where);
    }
    // Checked after the components, because a RectTransform entry among them sets rect just as the
    // "rect" key does.
    if (node.rect && !ComponentRegistry::find(RectTransform::staticType()->name))
      fail(where, "rect transforms are not available");
    // The node is appended after its components but before its children, which keeps parents ahead
    // of children and makes self valid as the children's parent index.
    int self = static_cast<int>(m_out.nodes.size());
    if (parent >= 0) m_out.nodes[parent].children.push_back(self);
    m_out.nodes.push_back(std::move(node));
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) fail(where, "'children' must be an array");
      // Copied, not referenced: the recursive calls append to nodes, which can reallocate the
      // vector and leave a reference into it dangling.
      std::string path = m_out.nodes[self].path;
      for (size_t i = 0; i < it->size(); ++i) parseObject((*it)[i], self, path, i, depth + 1);
    }
  }

  // Turns reference paths into nodes and slots, now that the whole tree is known.
  void resolveLinks() {
    for (size_t n = 0; n < m_out.nodes.size(); ++n) {
      // Climbs the parent links to the node's own root, the object that "." and relative paths
      // start from. In a scene with several roots each node uses the one above it.
      int root = static_cast<int>(n);
      while (m_out.nodes[root].parent >= 0) root = m_out.nodes[root].parent;
      Node& node = m_out.nodes[n];
      auto entries = [&](ComponentEntry& e) {
        // A null type means the object has no transform entry, so there are no values to resolve.
        if (!e.type) return;
        Where where{node.path, std::string(e.type->name), {}};
        for (FieldValue& fv : e.fields) {
          where.field = fv.field->name;
          resolveIn(*fv.field->type, fv.value, root, where);
        }
      };
      entries(node.transform);
      for (ComponentEntry& e : node.components) entries(e);
    }
  }

 private:
  // Takes where by value, so the component name set here does not leak into the caller's later
  // messages about the object.
  void parseComponent(const json& j, Node& node, Where where) {
    if (!j.is_object()) fail(where, std::string("a component must be an object, found ") + jsonKind(j));
    auto typeIt = j.find("type");
    if (typeIt == j.end() || !typeIt->is_string()) fail(where, "a component needs a \"type\" string");
    std::string typeName = typeIt->get<std::string>();
    where.component = typeName;
    const TypeInfo* type = ComponentRegistry::find(typeName);
    if (!type) fail(where, "unknown component type");
    ComponentEntry entry;
    entry.type = type;
    // Transform entries are kept apart from the component list, so component slots in references
    // count only the other components.
    bool isTransform = type->isA(Transform::staticType());
    for (auto& [key, v] : j.items()) {
      if (key == "type" || key == "fields") continue;
      if (key != "enabled") fail(where, "unknown key '" + key + "'");
      if (!type->isA(Behaviour::staticType())) fail(where, "only behaviours have 'enabled'");
      if (!v.is_boolean()) fail(where, "'enabled' must be true or false");
      entry.enabled = v.get<bool>();
    }
    if (auto it = j.find("fields"); it != j.end()) {
      if (!it->is_object()) fail(where, "'fields' must be an object");
      parseFields(*it, entry, where);
    }
    if (isTransform) {
      if (node.transform.type) fail(where, "an object has one transform entry");
      // A RectTransform entry makes the object a rect one even if its "rect" key is false or
      // absent, as the object's keys were read earlier.
      if (type->isA(RectTransform::staticType())) node.rect = true;
      node.transform = std::move(entry);
    } else {
      node.components.push_back(std::move(entry));
    }
  }

  // Walks the registered fields instead of the JSON keys, so values come out in registration order
  // whatever the order in the file. A field absent from the file gets no entry. The fields and
  // tables vectors grow together and must stay the same length, since they are read by the same
  // index.
  void parseFields(const json& fields, ComponentEntry& entry, Where& where) {
    size_t matched = 0;
    for (const TypeFields* table : fieldChain(entry.type)) {
      for (const FieldInfo& f : table->fields) {
        auto it = fields.find(f.name);
        if (it == fields.end()) continue;
        if (findField(entry.type, f.name) != &f) continue;  // hidden by a derived type's field
        where.field = f.name;
        entry.fields.push_back({&f, parseValue(*f.type, *it, where)});
        entry.tables.push_back(table);
        ++matched;
      }
    }
    where.field.clear();
    // Each matched key was counted once, so equal counts mean that no key is unknown. With three
    // keys and two matches, the loop below looks for the one that has no field.
    if (matched == fields.size()) return;
    for (auto& [key, v] : fields.items())
      if (!findField(entry.type, key)) {
        // The field the author probably meant, and the line, so a typo is found at once.
        ClosestMatch closest(key);
        for (const TypeFields* table : fieldChain(entry.type))
          for (const FieldInfo& f : table->fields) closest.offer(f.name);
        where.field = key;
        where.line = lineOfKey(m_text, key, where.component);
        fail(where, "unknown field" + (closest.match().empty() ? "" : " (did you mean " + closest.match() + "?)"));
      }
  }

  // Marked as not returning, so callers can go on to read the value after the check without a
  // branch of their own.
  [[noreturn]] void expected(const FieldType& t, const json& j, const Where& where) const {
    fail(where, "expected " + describeFieldType(t) + ", found " + jsonKind(j));
  }

  // Reads exactly n numbers, integers included, and leaves the rest of the four at 0: [1, 2] with
  // n = 2 gives {1, 2, 0, 0}. A wrong length or one non-number entry fails for the whole value.
  std::array<float, 4> floats(const FieldType& t, const json& j, size_t n, const Where& where) const {
    if (!j.is_array() || j.size() != n) expected(t, j, where);
    std::array<float, 4> out{0, 0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
      if (!j[i].is_number()) expected(t, j, where);
      out[i] = j[i].get<float>();
    }
    return out;
  }

  // Converts one JSON value to the alternative of Value that belongs to the field's kind;
  // resolveIn later relies on that pairing. Arrays and records recurse, extending where.field for
  // messages and restoring it before they return, because the caller goes on using the same where.
  Value parseValue(const FieldType& t, const json& j, Where& where) {
    Value v;
    switch (t.kind) {
      case FieldKind::Bool:
        if (!j.is_boolean()) expected(t, j, where);
        v.data = std::int64_t(j.get<bool>() ? 1 : 0);
        break;
      case FieldKind::Int:
      case FieldKind::Int64: {
        // A literal such as 1.0 is a floating-point number to the JSON library and is refused
        // here, even though its value is whole.
        if (!j.is_number_integer()) expected(t, j, where);
        // Has to come before the signed read: 9223372036854775808 is one above the 64-bit maximum
        // and would otherwise arrive as a negative number.
        if (j.is_number_unsigned() &&
            j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
          fail(where, "the integer is too large");
        std::int64_t i = j.get<std::int64_t>();
        if (t.kind == FieldKind::Int &&
            (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()))
          fail(where, "expected a 32-bit integer, found " + std::to_string(i));
        v.data = i;
        break;
      }
      case FieldKind::Float:
      case FieldKind::Double:
        // Integers are accepted too, and both kinds are held as double.
        if (!j.is_number()) expected(t, j, where);
        v.data = j.get<double>();
        break;
      case FieldKind::String:
        if (!j.is_string()) expected(t, j, where);
        v.data = j.get<std::string>();
        break;
      case FieldKind::Enum: {
        std::int64_t e = 0;
        if (j.is_string()) {
          // A string must be one of the enum's registered names; a number is taken as it stands,
          // without a lookup.
          if (!t.enumInfo->valueOf(j.get<std::string>(), e))
            fail(where, "unknown value '" + j.get<std::string>() + "', expected " + describeFieldType(t));
        } else if (j.is_number_integer()) {
          e = j.get<std::int64_t>();
        } else {
          expected(t, j, where);
        }
        v.data = e;
        break;
      }
      case FieldKind::Vector2:
        v.data = floats(t, j, 2, where);
        break;
      case FieldKind::Vector3:
        v.data = floats(t, j, 3, where);
        break;
      case FieldKind::Vector4:
      case FieldKind::Rect:
        v.data = floats(t, j, 4, where);
        break;
      case FieldKind::Color: {
        std::array<float, 4> c;
        if (j.is_string()) {
          if (!parseHexColour(j.get<std::string>(), c)) expected(t, j, where);
        } else {
          // Three numbers are RGB and four are RGBA. Anything else, including a value that is not
          // an array, is passed on with a length of 4 so that floats reports it.
          c = floats(t, j, j.is_array() && j.size() == 3 ? 3 : 4, where);
          // floats left the missing fourth channel at 0, which would be fully transparent.
          if (j.size() == 3) c[3] = 1;
        }
        v.data = c;
        break;
      }
      case FieldKind::Quaternion: {
        // Three numbers are Euler angles and are converted here, so later steps see only x, y, z,
        // w; four numbers are stored unchanged.
        if (j.is_array() && j.size() == 3) {
          auto e = floats(t, j, 3, where);
          Quaternion q = Quaternion::Euler({e[0], e[1], e[2]});
          v.data = std::array<float, 4>{q.x, q.y, q.z, q.w};
        } else {
          v.data = floats(t, j, 4, where);
        }
        break;
      }
      case FieldKind::Array: {
        if (!j.is_array()) expected(t, j, where);
        std::vector<Value> items;
        items.reserve(j.size());
        // Elements are named by position in messages, such as "m_items[2]", and nested ones add to
        // that, such as "m_items[2].m_size".
        std::string base = where.field;
        for (size_t i = 0; i < j.size(); ++i) {
          where.field = base + "[" + std::to_string(i) + "]";
          items.push_back(parseValue(*t.element, j[i], where));
        }
        where.field = base;
        v.data = std::move(items);
        break;
      }
      case FieldKind::Record: {
        if (!j.is_object()) expected(t, j, where);
        std::vector<FieldValue> fields;
        std::string base = where.field;
        size_t matched = 0;
        // Same approach as parseFields: registration order, absent fields left out, and a count
        // that shows whether some key matched nothing.
        for (const FieldInfo& f : t.record->fields) {
          auto it = j.find(f.name);
          if (it == j.end()) continue;
          where.field = base + "." + f.name;
          fields.push_back({&f, parseValue(*f.type, *it, where)});
          ++matched;
        }
        if (matched != j.size())
          for (auto& [key, value] : j.items())
            if (!t.record->find(key)) {
              where.field = base + "." + key;
              fail(where, "unknown field of record " + t.record->name);
            }
        where.field = base;
        v.data = std::move(fields);
        break;
      }
      case FieldKind::ObjectRef: {
        ObjectLink link;
        // A JSON null keeps the link's default node of -1, the empty reference. An empty string is
        // refused, so null is the one way to write it.
        if (!j.is_null()) {
          if (!j.is_string() || j.get<std::string>().empty()) expected(t, j, where);
          link.path = j.get<std::string>();
          // Marks the path for resolveLinks, as its target may not have been parsed yet.
          link.node = kUnresolved;
        }
        v.data = std::move(link);
        break;
      }
      case FieldKind::AssetRef: {
        AssetLink link;
        if (!j.is_null()) {
          if (!j.is_string() || j.get<std::string>().empty()) expected(t, j, where);
          link.index = addAsset(j.get<std::string>(), t.refType(), where);
        }
        v.data = link;
        break;
      }
    }
    return v;
  }

  // Returns the index of the asset entry for this path and expected type, adding it on first use.
  // Later uses share the entry, so its where text names only the first field that asked for it.
  int addAsset(const std::string& path, const TypeInfo* expected, const Where& where) {
    // The type is part of the key because one path wanted as two types needs two entries, each
    // checked against its own type. The newline keeps the two parts apart.
    std::string key = path + '\n' + std::string(expected->name);
    auto [it, added] = m_assetIndex.try_emplace(key, static_cast<int>(m_out.assets.size()));
    if (added) {
      m_out.assets.push_back({path, expected, where.text()});
      // "<asset path>#<sub-asset>" names a part of an asset (a sprite of an atlas): the file is the path.
      std::string file = path.substr(0, path.find('#'));
      // Sub-assets of one file share a path: "ui.atlas#ok" and "ui.atlas#cancel" make two assets
      // but a single "ui.atlas" here.
      if (m_assetPaths.insert({file, 0}).second) m_out.assetPaths.push_back(file);
    }
    return it->second;
  }

  // Follows the same shape as parseValue to reach references nested in arrays and records. The
  // std::get calls depend on each value holding the alternative its kind was given there.
  void resolveIn(const FieldType& t, Value& v, int root, Where& where) {
    switch (t.kind) {
      case FieldKind::Array: {
        auto& items = std::get<std::vector<Value>>(v.data);
        std::string base = where.field;
        for (size_t i = 0; i < items.size(); ++i) {
          where.field = base + "[" + std::to_string(i) + "]";
          resolveIn(*t.element, items[i], root, where);
        }
        where.field = base;
        break;
      }
      case FieldKind::Record: {
        std::string base = where.field;
        for (FieldValue& fv : std::get<std::vector<FieldValue>>(v.data)) {
          where.field = base + "." + fv.field->name;
          resolveIn(*fv.field->type, fv.value, root, where);
        }
        where.field = base;
        break;
      }
      case FieldKind::ObjectRef: {
        auto& link = std::get<ObjectLink>(v.data);
        // Empty references have node -1 and are left as they are.
        if (link.node == kUnresolved) resolve(link, t.refType(), root, where);
        break;
      }
      default:
        break;
    }
  }

  // The transform type the object will have, taken from the rect flag, so it also answers for
  // objects that have no transform entry in the file.
  const TypeInfo* transformType(const Node& n) const {
    return n.rect ? RectTransform::staticType() : Transform::staticType();
  }

  // Reference syntax: "<object>[:<Component>]" where <object> is "." (the root of the tree), a path of
  // child names below the root ("Panel/Button"), or "/<root name>[/<path>]" naming a root of the file.
  void resolve(ObjectLink& link, const TypeInfo* target, int root, const Where& where) {
    const std::string& text = link.path;
    auto bad = [&](const std::string& why) { fail(where, "reference '" + text + "': " + why); };
    // Split at the last colon, so in "A:B:Image" the object is named "A:B". An object with a colon
    // in its name can be reached only with a component part added.
    size_t colon = text.rfind(':');
    std::string objectPart = colon == std::string::npos ? text : text.substr(0, colon);
    std::string componentPart = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    if (colon != std::string::npos && componentPart.empty()) bad("no component type after ':'");
    if (objectPart.empty()) bad("no object path (use '.' for the root)");
    std::string_view rest = objectPart;
    int node = root;
    if (rest == ".") {
      rest = {};
    } else if (rest.front() == '/') {
      rest.remove_prefix(1);
      size_t slash = rest.find('/');
      std::string_view first = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      node = -1;
      // The first root with the name wins when several share it; the same holds for siblings in
      // the walk below.
      for (int r : m_out.roots)
        if (m_out.nodes[r].name == first) {
          node = r;
          break;
        }
      if (node < 0) bad("no root object '" + std::string(first) + "'");
      if (slash != std::string_view::npos && rest.empty()) bad("empty name in the path");
    }
    while (!rest.empty()) {
      size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      // Rejects both a doubled slash, as in "Panel//Button", and a trailing one, as in "Panel/".
      if (part.empty() || (slash != std::string_view::npos && rest.empty())) bad("empty name in the path");
      int next = -1;
      for (int c : m_out.nodes[node].children)
        if (m_out.nodes[c].name == part) {
          next = c;
          break;
        }
      if (next < 0) bad("no object '" + std::string(part) + "' under '" + m_out.nodes[node].path + "'");
      node = next;
    }
    const Node& n = m_out.nodes[node];
    link.node = node;
    // Without a component part the field's type decides, in a fixed order: the game object, its
    // transform, then the first component in file order that fits. A field typed as a common base
    // of these therefore gets the game object.
    if (componentPart.empty()) {
      if (GameObject::staticType()->isA(target)) {
        link.slot = ObjectLink::kGameObject;
        return;
      }
      if (transformType(n)->isA(target)) {
        link.slot = ObjectLink::kTransform;
        return;
      }
      for (size_t k = 0; k < n.components.size(); ++k)
        if (n.components[k].type->isA(target)) {
          link.slot = static_cast<int>(k);
          return;
        }
      bad("object '" + n.path + "' has no " + std::string(target->name));
    }
    if (GameObject::staticType()->isA(target)) bad("a game object reference names no component");
    const TypeInfo* type = ComponentRegistry::find(componentPart);
    if (!type) bad("unknown component type '" + componentPart + "'");
    if (!type->isA(target)) bad(componentPart + " is not a " + std::string(target->name));
    // The test runs from the node's transform type to the named one, so ":Transform" also finds
    // the transform of a rect object.
    if (transformType(n)->isA(type)) {
      link.slot = ObjectLink::kTransform;
      return;
    }
    // A component of a type derived from the named one matches too, and the first in file order is
    // taken.
    for (size_t k = 0; k < n.components.size(); ++k)
      if (n.components[k].type->isA(type)) {
        link.slot = static_cast<int>(k);
        return;
      }
    bad("object '" + n.path + "' has no " + componentPart);
  }

  // A value for ObjectLink::node meaning "path still to be looked up". It must differ from -1, the
  // empty reference, and from real indices, which start at 0. It is used only between the two
  // passes.
  static constexpr int kUnresolved = -2;
  TreeData& m_out;
  std::string_view m_text;  // the file's text, for the lines of messages
  // From path and type name, joined as in addAsset, to the index in TreeData::assets.
  std::unordered_map<std::string, int> m_assetIndex;
  // The file paths already listed in TreeData::assetPaths; only the keys matter.
  std::unordered_map<std::string, int> m_assetPaths;
};

std::string parseErrorText(const json::parse_error& e) {
  // nlohmann prefixes "[json.exception.parse_error.101] "; the rest names line, column and cause.
  std::string s = e.what();
  size_t close = s.find("] ");
  // Skips the bracket and the space after it; a message without that marker is passed on whole.
  return close == std::string::npos ? s : s.substr(close + 2);
}
}  // namespace

// Runs the steps in the order they depend on: source and kind for messages, then the JSON, the
// objects, the references between them, and last the component numbering. The tree is returned
// only if all of it passes.
TreeData parseTree(std::string_view text, std::string source, bool scene) {
  TreeData out;
  out.source = std::move(source);
  out.kind = scene ? "scene" : "prefab";
  Parser parser(out, text);
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // Turns the JSON library's exception into a LoadError, so syntax faults reach the caller in
    // the same form as faults in the content.
    parser.fail({}, "malformed JSON: " + parseErrorText(e));
  }
  if (!scene) {
    // The single object of a prefab is the first one appended, so its index is 0 before it is
    // parsed.
    out.roots.push_back(0);
    parser.parseObject(doc, -1, "", 0, 0);
  } else {
    if (!doc.is_object())
      parser.fail({}, std::string("expected an object with \"roots\", found ") + jsonKind(doc));
    for (auto& [key, v] : doc.items()) {
      if (key == "name") {
        if (!v.is_string()) parser.fail({}, "'name' must be a string");
        out.name = v.get<std::string>();
      } else if (key != "roots") {
        parser.fail({}, "unknown key '" + key + "'");
      }
    }
    auto roots = doc.find("roots");
    // The array must be present but may be empty, which gives a scene without objects.
    if (roots == doc.end() || !roots->is_array()) parser.fail({}, "a scene needs a \"roots\" array");
    for (size_t i = 0; i < roots->size(); ++i) {
      // The next root takes the current end of the list, since an object is appended before its
      // children. If the first root and its descendants fill nodes 0 to 2, the second root is node
      // 3.
      out.roots.push_back(static_cast<int>(out.nodes.size()));
      parser.parseObject((*roots)[i], -1, "", i, 0);
    }
  }
  // Waits for all the roots, because "/<root name>" may name one that comes later in the file.
  parser.resolveLinks();
  int components = 0;
  for (Node& n : out.nodes) {
    // A running total gives each node its start in the flat component list: nodes with 2, 0 and 3
    // components start at 0, 2 and 2, and the count ends at 5. Transform entries are not included.
    n.firstComponent = components;
    components += static_cast<int>(n.components.size());
  }
  out.componentCount = components;
  return out;
}

}  // namespace korva::detail
