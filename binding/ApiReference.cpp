/*
 * Builds the script API's Markdown pages from the classes, enums and component fields registered
 * in a live script state, and returns them as a map from file name to text without writing to
 * disk. For each class name, the Lua tables are walked into lines, the lines are sorted into
 * sections, and the prefab fields of its engine type follow. Component types with no class of
 * their own are gathered on a shared page. The records found in fields collect in one map along
 * the way, so the records page has to come after both passes.
 */
#include "binding/ApiReference.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "binding/Handle.h"
#include "binding/State.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/scene/PrefabWriter.h"
#include "engine/scene/Reflection.h"

namespace korva::binding {

namespace {
// The line is finished Markdown; the bare name is kept beside it so that sorting does not depend
// on prefixes or signatures.
struct Member {
  std::string line;
  std::string sortKey;
};

// One line for a registered function; overloads give one line each.
void describeFunction(lua_State* L, const detail::FunctionEntry& e, const std::string& prefix,
                      std::vector<Member>& out, const std::string& name) {
  std::vector<const detail::FunctionEntry*> forms;
  // An overload set is itself a function entry, so it is replaced here by its candidates; a plain
  // function becomes a list of one.
  if (auto* set = dynamic_cast<const detail::OverloadSet*>(&e))
    forms.assign(set->candidates.begin(), set->candidates.end());
  else
    forms.push_back(&e);
  for (const detail::FunctionEntry* f : forms) {
    std::string r = f->returns(L);
    out.push_back({"- `" + prefix + name + f->signature(L) + "`" + (r.empty() ? "" : " → " + r), name});
  }
}

// Walks the own keys of the table at idx (not inherited ones): functions and property records.
void describeTable(lua_State* L, const detail::Registry& r, int idx, const std::string& prefix,
                   std::vector<Member>& functions, std::vector<Member>& properties) {
  // A nil key starts the walk. The index must be absolute, because keys and values are pushed
  // above the table while the loop runs.
  lua_pushnil(L);
  while (lua_next(L, idx) != 0) {
    // Checking the type first matters: lua_tostring would turn a number key into a string in
    // place, and lua_next would then lose its position.
    if (lua_type(L, -2) == LUA_TSTRING) {
      std::string name = lua_tostring(L, -2);
      if (const detail::FunctionEntry* e = r.entryOfFunction(L, -1)) {
        describeFunction(L, *e, prefix, functions, name);
      } else if (lua_istable(L, -1)) {
        // A property is a table with its getter in slot 1 and its setter in slot 2. An empty slot
        // 2 marks it read-only, and a table without a registered getter is left out.
        lua_rawgeti(L, -1, 1);
        const detail::FunctionEntry* getter = r.entryOfFunction(L, -1);
        lua_pop(L, 1);
        lua_rawgeti(L, -1, 2);
        bool writable = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (getter) {
          std::string type = getter->returns(L);
          properties.push_back({"- `" + prefix + name + "`" + (type.empty() ? "" : ": " + type) +
                                    (writable ? "" : " (read-only)"),
                                name});
        }
      }
    }
    // Drops the value but leaves the key, which the next lua_next needs.
    lua_pop(L, 1);
  }
}

void section(std::string& page, const char* title, std::vector<Member> members) {
  if (members.empty()) return;
  // Overloads share a sort key, so the stable sort keeps them in candidate order.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return a.sortKey < b.sortKey; });
  page += std::string("\n## ") + title + "\n\n";
  for (const Member& m : members) page += m.line + "\n";
}

std::string fileNameOf(const std::string& className) {
  return className + ".md";
}

// An object of the engine type, or of the first registered type deriving from it, to read defaults from.
std::unique_ptr<Component> sampleOf(const detail::Registry& r, const TypeInfo* type) {
  if (auto c = ComponentRegistry::create(type)) return c;
  // Reached when the type itself yields no object. The defaults then come from a derived type, the
  // first in registry order that can be created; if there is none, the caller goes on with a null
  // sample.
  for (const auto& other : r.classes())
    if (other->engineType && other->engineType != type && other->engineType->isA(type))
      if (auto c = ComponentRegistry::create(other->engineType)) return c;
  return nullptr;
}

// The records a field's values hold (directly or as array elements), by name, with the records inside them.
void collectRecords(const FieldType& t, std::map<std::string, const FieldTable*>& records) {
  if (t.kind == FieldKind::Array) return collectRecords(*t.element, records);
  // The emplace fails for a name already in the map, which also ends the recursion for a record
  // that contains itself.
  if (t.kind != FieldKind::Record || !records.emplace(t.record->name, t.record).second) return;
  for (const FieldInfo& f : t.record->fields) collectRecords(*f.type, records);
}

// The fields a component type adds to prefab files, as a table (read from its description).
void prefabSection(std::string& page, const detail::Registry& r, const TypeInfo* type,
                   std::map<std::string, const FieldTable*>& records, bool scriptsSeeIt) {
  // The last table in the chain must belong to this very type. Otherwise the type adds no fields
  // of its own, and the section is left out.
  if (fieldChain(type).empty() || fieldChain(type).back()->type != type) return;
  for (const FieldInfo& f : fieldChain(type).back()->fields) collectRecords(*f.type, records);
  std::unique_ptr<Component> sample = sampleOf(r, type);
  std::vector<PrefabFieldDoc> fields = PrefabFieldDocs(type, sample.get());
  if (fields.empty()) return;
  // On a class page this is a section of its own; on the shared page it sits one level deeper,
  // under the component's heading, and has no script property column.
  page +=
      std::string(scriptsSeeIt ? "\n## " : "\n### ") +
      "Prefab fields\n\nThe component's `fields` in prefab and scene files, in the order they are applied "
      "(records: [Records.md](Records.md)).\n\n";
  page += scriptsSeeIt ? "| field | type | default | script property |\n|---|---|---|---|\n"
                       : "| field | type | default |\n|---|---|---|\n";
  for (const PrefabFieldDoc& f : fields) {
    page += "| `" + f.name + "` | " + f.type + " | " +
            (f.defaultValue.empty() ? "" : "`" + f.defaultValue + "`") + " |";
    if (scriptsSeeIt) page += " " + (f.scriptName.empty() ? "" : "`" + f.scriptName + "`") + " |";
    page += "\n";
  }
}
}  // namespace

std::map<std::string, std::string> apiReference(State& state) {
  lua_State* L = state.L();
  const detail::Registry& r = state.registry();
  std::map<std::string, std::string> pages;
  std::vector<const detail::ClassInfo*> classes;
  for (const auto& c : r.classes()) {
    // Callback kinds register one class per signature under one name; the first describes them.
    bool seen = std::any_of(classes.begin(), classes.end(), [&](auto* o) { return o->name == c->name; });
    if (!seen) classes.push_back(c.get());
  }
  // Sorting waits until duplicates are dropped, so the class kept for a name is the first in
  // registry order.
  std::sort(classes.begin(), classes.end(), [](auto* a, auto* b) { return a->name < b->name; });

  std::string index =
      "# Script API reference\n\nGenerated from the registered classes by `korva api`; one page per "
      "class.\n\n"
      "| class | base |\n|---|---|\n";
  std::map<std::string, const FieldTable*> records;
  for (const detail::ClassInfo* c : classes) {
    // The three tables pushed below stay on the stack while they are walked, and are dropped
    // together by going back to this height. The class table and the statics table feed the same
    // two lists.
    const int top = lua_gettop(L);
    std::vector<Member> statics, staticProps, methods, props;
    detail::pushRef(L, c->table);
    describeTable(L, r, lua_gettop(L), c->name + ".", statics, staticProps);
    detail::pushRef(L, c->statics);
    describeTable(L, r, lua_gettop(L), c->name + ".", statics, staticProps);
    detail::pushRef(L, c->methods);
    describeTable(L, r, lua_gettop(L), "obj:", methods, props);
    lua_settop(L, top);
    // One walk gives methods and properties the same prefix, so "- `obj:name`" is turned into "-
    // `obj.name`" here. Only the first match is replaced, and that is the prefix, as it comes
    // before the name.
    for (Member& p : props) {
      // Properties read as obj.name.
      size_t at = p.line.find("obj:");
      if (at != std::string::npos) p.line.replace(at, 4, "obj.");
    }
    std::string page = "# " + c->name + "\n";
    if (c->base) page += "\nDerives from [" + c->base->name + "](" + fileNameOf(c->base->name) + ").\n";
    section(page, "Static functions", statics);
    section(page, "Static properties", staticProps);
    section(page, "Methods", methods);
    section(page, "Properties", props);
    if (c->engineType) prefabSection(page, r, c->engineType, records, true);
    pages[fileNameOf(c->name)] = page;
    index += "| [" + c->name + "](" + fileNameOf(c->name) + ") | " + (c->base ? c->base->name : "") + " |\n";
  }

  std::vector<const detail::EnumInfo*> enums;
  for (const auto& e : r.enums()) enums.push_back(e.get());
  std::sort(enums.begin(), enums.end(), [](auto* a, auto* b) { return a->name < b->name; });
  std::string enumPage =
      "# Enumerations\n\nEach is a table of values with `IntToEnum(n)`; values compare and print by name.\n";
  for (const detail::EnumInfo* e : enums) {
    enumPage += "\n## " + e->name + "\n\n";
    for (const auto& [value, name] : e->names)
      enumPage += "- `" + e->name + "." + name + "` = " + std::to_string(value) + "\n";
  }
  pages["Enumerations.md"] = enumPage;
  // Filled from the whole registry rather than the list without duplicates, so an engine type
  // counts as registered even if its class was dropped there.
  std::set<const TypeInfo*> registered;
  for (const auto& c : r.classes())
    if (c->engineType) registered.insert(c->engineType);
  // Component types with prefab fields that scripts see through a registered base (or not at all).
  std::string others =
      "# Other components in prefab files\n\nComponent types that prefab and scene files may hold but "
      "scripts do not see under their own name (a script sees such a component as its nearest "
      "registered base).\n";
  for (const TypeFields* table : allFieldTables()) {
    if (!table->type || table->fields.empty() || registered.count(table->type)) continue;
    // Built apart from the page so that a component whose section turns out empty gets no heading
    // either.
    std::string part;
    prefabSection(part, r, table->type, records, false);
    if (part.empty()) continue;
    others += "\n## " + table->name + "\n";
    if (table->type->base) others += "\nDerives from " + std::string(table->type->base->name) + ".\n";
    others += part;
  }
  pages["OtherComponents.md"] = others;
  std::string recordPage =
      "# Records\n\nThe values of record fields in prefab files: JSON objects of these fields (missing ones "
      "keep "
      "their defaults).\n";
  // Both the class pages and the other components add records, so this loop has to follow them.
  // The map yields the records sorted by name.
  for (const auto& [name, table] : records) {
    recordPage += "\n## " + name + "\n\n| field | type |\n|---|---|\n";
    for (const FieldInfo& f : table->fields)
      recordPage += "| `" + f.name + "` | " + fieldTypeName(*f.type) + " |\n";
  }
  pages["Records.md"] = recordPage;
  // Added only now because the class loop appends rows to the index table, and text in between
  // would break the table.
  index +=
      "\nEnumerations: [Enumerations.md](Enumerations.md). Records of prefab fields: "
      "[Records.md](Records.md). "
      "Components that prefabs hold but scripts see through a base: "
      "[OtherComponents.md](OtherComponents.md).\n";
  pages["README.md"] = index;
  return pages;
}

}  // namespace korva::binding
