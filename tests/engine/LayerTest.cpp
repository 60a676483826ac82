// The layer order of the source tree, read from its include lines: a folder includes only the folders
// below it, so a header moved or an include added in the wrong direction fails here, naming the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korva::test {
namespace {

namespace fs = std::filesystem;

struct Rule {
  const char* folder;     // files below this folder
  const char* forbidden;  // may not include headers below this one, unless from their own module
};

// One row per rule of the layers: engine, binding, host, tools from the bottom; inside the engine, the
// core at the bottom and the top module (engine/frame) at the top.
const Rule kRules[] = {
    {"engine/core", "engine/"}, {"engine", "engine/frame/"}, {"engine", "binding/"}, {"engine", "host/"},
    {"engine", "tools/"},       {"binding", "host/"},        {"binding", "tools/"},  {"host", "tools/"},
};

// The module a file belongs to: its engine folder ("engine/ui/"), else its top folder ("host/").
std::string moduleOf(const std::string& relative) {
  size_t end = relative.find('/');
  if (relative.starts_with("engine/")) end = relative.find('/', end + 1);
  return relative.substr(0, end + 1);
}

// The include lines of a file that break the rule, as "path:line: header".
std::vector<std::string> breaches(const fs::path& file, const std::string& relative, const Rule& rule) {
  std::vector<std::string> out;
  const std::string own = moduleOf(relative);
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.starts_with("#include \"")) continue;
    std::string header = line.substr(10, line.find('"', 10) - 10);
    if (header.starts_with(rule.forbidden) && !header.starts_with(own))
      out.push_back(relative + ":" + std::to_string(number) + ": " + header);
  }
  return out;
}

TEST(LayerTest, EveryFolderIncludesOnlyTheLayersBelowIt) {
  const fs::path root = KORVA_SOURCE_DIR;
  size_t files = 0;
  for (const Rule& rule : kRules) {
    std::string found;
    for (const auto& entry : fs::recursive_directory_iterator(root / rule.folder)) {
      std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      ++files;
      std::string relative = fs::relative(entry.path(), root).generic_string();
      for (const std::string& b : breaches(entry.path(), relative, rule)) found += "\n  " + b;
    }
    EXPECT_TRUE(found.empty()) << rule.folder << " includes " << rule.forbidden << ":" << found;
  }
  EXPECT_GT(files, 100u) << "the source tree was not found at " << root;
}

}  // namespace
}  // namespace korva::test
