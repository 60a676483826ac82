// Reading and checking a project's korva.json.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/bundle/AssetBundleManifest.h"
#include "host/assets/Text.h"
#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/Utf8.h"
#include "tools/lib/PackerPhases.h"

namespace korva::tools::packer {

using json = nlohmann::json;

namespace {

// The name with control bytes written as \xNN, so a message shows them and is not cut at a NUL.
std::string printable(std::string_view s) {
  return host::escapeControlBytes(s);
}

// Checks the values of one file and names the key of the first that is wrong.
class Checker {
 public:
  explicit Checker(fs::path file) : m_file(std::move(file)) {}

  [[noreturn]] void fail(const std::string& key, const std::string& why) const {
    throw PackError("Failed to read '" + m_file.string() + "': \"" + key + "\" " + why);
  }
  // The member `key` of obj when present; its type must be `type`.
  const json* member(const json& obj, const std::string& path, const char* key, json::value_t type,
                     const char* typeName) const {
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    expect(*it, path.empty() ? key : path + "." + key, type, typeName);
    return &*it;
  }
  void expect(const json& value, const std::string& key, json::value_t type, const char* typeName) const {
    bool ok = value.type() == type ||
              (type == json::value_t::number_integer && value.type() == json::value_t::number_unsigned);
    if (!ok) fail(key, std::string("must be ") + typeName + ", not " + describe(value));
  }
  std::string bundleName(const json& value, const std::string& key) const {
    expect(value, key, json::value_t::string, "a string");
    std::string name = host::toLower(value.get<std::string>());
    if (std::string why = bundleNameProblem(name); !why.empty())
      fail(key, "is not a usable bundle name ('" + printable(name) + "'): " + why);
    return name;
  }

 private:
  static std::string describe(const json& v) {
    switch (v.type()) {
      case json::value_t::number_integer:
      case json::value_t::number_unsigned:
        return "the integer " + v.dump();
      case json::value_t::number_float:
        return "the number " + v.dump();
      case json::value_t::object:
        return "an object";
      case json::value_t::array:
        return "an array";
      case json::value_t::string:
        return "a string";
      case json::value_t::boolean:
        return v.get<bool>() ? "true" : "false";
      default:
        return "null";
    }
  }
  fs::path m_file;
};

}  // namespace

Project readProject(const fs::path& root) {
  Project project;
  project.root = root;
  fs::path file = root / kProjectFile;
  if (!fs::exists(file)) return project;
  json desc;
  try {
    desc = json::parse(readFile(file));
  } catch (const json::exception& e) {
    throw PackError("Failed to read '" + file.string() + "': " + e.what());
  }
  Checker check(file);
  if (!desc.is_object()) check.fail("(the whole file)", "must be an object");
  if (const json* settings = check.member(desc, "", "settings", json::value_t::object, "an object"))
    project.settingsText = settings->dump();
  const json* pack = check.member(desc, "", "pack", json::value_t::object, "an object");
  if (!pack) return project;
  if (const json* v = check.member(*pack, "pack", "scripts", json::value_t::string, "a string")) {
    project.scriptFolder = v->get<std::string>();
    if (std::string_view why = host::updateEntryNameProblem(project.scriptFolder); !why.empty())
      check.fail("pack.scripts", "must be a folder inside the project ('" + project.scriptFolder +
                                     "'): " + std::string(why));
  }
  if (pack->contains("scriptBundle")) project.scriptBundle = check.bundleName((*pack)["scriptBundle"], "pack.scriptBundle");
  if (const json* v = check.member(*pack, "pack", "folderDepth", json::value_t::number_integer, "an integer")) {
    if (v->get<long long>() < 1 || v->get<long long>() > 64)
      check.fail("pack.folderDepth", "must be between 1 and 64, not " + v->dump());
    project.folderDepth = v->get<int>();
  }
  if (const json* bundles = check.member(*pack, "pack", "bundles", json::value_t::array, "an array")) {
    for (size_t i = 0; i < bundles->size(); ++i) {
      std::string key = "pack.bundles[" + std::to_string(i) + "]";
      const json& b = (*bundles)[i];
      check.expect(b, key, json::value_t::object, "an object");
      Rule rule;
      if (!b.contains("name")) check.fail(key + ".name", "is missing");
      rule.bundle = check.bundleName(b["name"], key + ".name");
      const json* include = check.member(b, key, "include", json::value_t::array, "an array");
      if (!include) check.fail(key + ".include", "is missing");
      for (size_t g = 0; g < include->size(); ++g) {
        check.expect((*include)[g], key + ".include[" + std::to_string(g) + "]", json::value_t::string,
                     "a string");
        rule.globs.push_back(host::toLower((*include)[g].get<std::string>()));
      }
      project.rules.push_back(std::move(rule));
    }
  }
  return project;
}

}  // namespace korva::tools::packer
