/*
 * Maps type names to a TypeInfo and a factory, in one table that fills itself with the engine's
 * types at first use. Lookups by name and creation by type both go through entries(), so
 * registration needs no separate start-up call. An abstract type has an entry with an empty
 * factory: find returns it, create does not build it.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>

#include "engine/core/Component.h"
#include "engine/core/TextMatch.h"

namespace korva {

// Every engine component type, from the top module that sees them all.
void registerEngineTypes();

namespace {
struct Entry {
  const TypeInfo* type;
  ComponentRegistry::Factory factory;
};
std::map<std::string, Entry, std::less<>>& entries() {
  static std::map<std::string, Entry, std::less<>> e;
  static bool init = false;
  if (!init) {
    // Set before registering, because the add calls made there come back into entries(); with the
    // flag still false they would recurse without end.
    init = true;
    registerEngineTypes();
  }
  return e;
}
}  // namespace

void ComponentRegistry::add(const TypeInfo* type, Factory factory) {
  // A second registration under the same name replaces the first, after which create returns
  // nullptr for the earlier TypeInfo.
  entries()[std::string(type->name)] = {type, std::move(factory)};
}

void ComponentRegistry::addAbstract(const TypeInfo* type) {
  entries()[std::string(type->name)] = {type, {}};
}

const TypeInfo* ComponentRegistry::find(std::string_view name) {
  auto& e = entries();
  auto it = e.find(name);
  return it == e.end() ? nullptr : it->second.type;
}

std::string ComponentRegistry::closestName(std::string_view name) {
  ClosestMatch closest(name);
  // Abstract types are left out, so a suggestion names something that can be created.
  for (const auto& [registered, entry] : entries())
    if (entry.factory) closest.offer(registered);
  return closest.match();
}

std::unique_ptr<Component> ComponentRegistry::create(const TypeInfo* type) {
  auto& e = entries();
  auto it = e.find(type->name);
  if (it == e.end() || it->second.type != type || !it->second.factory) return nullptr;
  return it->second.factory();
}

}  // namespace korva
