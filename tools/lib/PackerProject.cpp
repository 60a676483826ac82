// Reading and checking a project's korva.json.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/assets/BundleName.h"
#include "host/assets/Text.h"
#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/Utf8.h"
#include "tools/lib/Cli.h"
#include "tools/lib/PackerPhases.h"
#include "tools/lib/ProjectSettings.h"

namespace korva::tools::packer {

using json = nlohmann::json;

namespace {

// The name with control bytes written as \xNN, so a message shows them and is not cut at a NUL.
std::string printable(std::string_view s) {
  return host::escapeControlBytes(s);
}

// The keys each object of korva.json may hold.
const std::vector<std::string> kTopKeys = {"name", "settings", "pack"};
const std::vector<std::string> kPackKeys = {"scripts", "scriptBundle", "folderDepth", "bundles"};
const std::vector<std::string> kBundleKeys = {"name", "include"};

// Checks the values of one file, naming the key of each that is wrong; every problem is kept, so one
// pack lists them all.
class Checker {
 public:
  explicit Checker(fs::path file) : m_file(std::move(file)) {}

  void fail(const std::string& key, const std::string& why) { problem("\"" + key + "\" " + why); }
  void problem(const std::string& text) { m_problems.add("Failed to read '" + m_file.string() + "': " + text); }
  // Every key of obj must be one of known; path names obj in the messages ("pack.").
  void keys(const json& obj, const std::string& path, const std::vector<std::string>& known) {
    for (const auto& [key, value] : obj.items())
      if (std::find(known.begin(), known.end(), key) == known.end()) {
        std::vector<std::string> full;
        for (const std::string& k : known) full.push_back(path + k);
        problem("unknown key '" + path + key + "'" + didYouMean(path + key, full));
      }
  }
  // The member `key` of obj when present and of type `type`; a member of another type is a problem.
  const json* member(const json& obj, const std::string& path, const char* key, json::value_t type,
                     const char* typeName) {
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    return expect(*it, path.empty() ? key : path + "." + key, type, typeName) ? &*it : nullptr;
  }
  bool expect(const json& value, const std::string& key, json::value_t type, const char* typeName) {
    bool ok = value.type() == type ||
              (type == json::value_t::number_integer && value.type() == json::value_t::number_unsigned);
    if (!ok) fail(key, std::string("must be ") + typeName + ", not " + describeJson(value));
    return ok;
  }
  // A bundle name, lowercased; empty (and a problem) when it is not one.
  std::string bundleName(const json& value, const std::string& key) {
    if (!expect(value, key, json::value_t::string, "a string")) return {};
    std::string name = host::toLower(value.get<std::string>());
    if (std::string why = host::bundleNameProblem(name); !why.empty()) {
      fail(key, "is not a usable bundle name ('" + printable(name) + "'): " + why);
      return {};
    }
    return name;
  }
  void throwIfAny() { m_problems.throwIfAny(); }

 private:
  fs::path m_file;
  Problems m_problems;
};

void readPack(const json& pack, Project& project, Checker& check) {
  check.keys(pack, "pack.", kPackKeys);
  if (const json* v = check.member(pack, "pack", "scripts", json::value_t::string, "a string")) {
    project.scriptFolder = v->get<std::string>();
    project.scriptFolderGiven = true;
    if (std::string_view why = host::updateEntryNameProblem(project.scriptFolder); !why.empty())
      check.fail("pack.scripts", "must be a folder inside the project ('" + printable(project.scriptFolder) +
                                     "'): " + std::string(why));
  }
  if (pack.contains("scriptBundle"))
    if (std::string name = check.bundleName(pack["scriptBundle"], "pack.scriptBundle"); !name.empty())
      project.scriptBundle = name;
  if (const json* v = check.member(pack, "pack", "folderDepth", json::value_t::number_integer, "an integer")) {
    if (v->get<long long>() < 1 || v->get<long long>() > 64)
      check.fail("pack.folderDepth", "must be between 1 and 64, not " + v->dump());
    else
      project.folderDepth = v->get<int>();
  }
  const json* bundles = check.member(pack, "pack", "bundles", json::value_t::array, "an array");
  if (!bundles) return;
  for (size_t i = 0; i < bundles->size(); ++i) {
    std::string key = "pack.bundles[" + std::to_string(i) + "]";
    const json& b = (*bundles)[i];
    if (!check.expect(b, key, json::value_t::object, "an object")) continue;
    check.keys(b, key + ".", kBundleKeys);
    Rule rule;
    rule.key = key;
    if (!b.contains("name"))
      check.fail(key + ".name", "is missing");
    else
      rule.bundle = check.bundleName(b["name"], key + ".name");
    const json* include = check.member(b, key, "include", json::value_t::array, "an array");
    if (!include && !b.contains("include")) check.fail(key + ".include", "is missing");
    if (!include) continue;
    for (size_t g = 0; g < include->size(); ++g)
      if (check.expect((*include)[g], key + ".include[" + std::to_string(g) + "]", json::value_t::string,
                       "a string"))
        rule.globs.push_back(host::toLower((*include)[g].get<std::string>()));
    if (!rule.bundle.empty()) project.rules.push_back(std::move(rule));
  }
}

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
  if (!desc.is_object()) {
    check.fail("(the whole file)", "must be an object");
    check.throwIfAny();
  }
  check.keys(desc, "", kTopKeys);
  if (const json* name = check.member(desc, "", "name", json::value_t::string, "a string"))
    project.name = name->get<std::string>();
  if (const json* settings = check.member(desc, "", "settings", json::value_t::object, "an object")) {
    std::vector<std::string> problems = settingsProblems(*settings, "settings.");
    for (const std::string& p : problems) check.problem(p);
    // Only values one level deep remain, so writing the object out again is shallow.
    if (problems.empty()) project.settingsText = settings->dump();
  }
  if (const json* pack = check.member(desc, "", "pack", json::value_t::object, "an object"))
    readPack(*pack, project, check);
  check.throwIfAny();
  return project;
}

}  // namespace korva::tools::packer
