#pragma once
// The phases of a pack, in order: read the project, plan the bundles, link their dependencies, write
// the bundles, then the settings, the manifest and the catalogue (last, so that an interrupted pack
// leaves the previous game loadable). Internal to the packer.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/bundle/BundleFormat.h"
#include "tools/lib/Packer.h"

namespace korva {
class Prefab;
}

namespace korva::tools::packer {

namespace fs = std::filesystem;

// A bundle rule of korva.json: assets whose path matches one of the globs go to the bundle.
struct Rule {
  std::string key;  // where korva.json gives it: "pack.bundles[0]"
  std::string bundle;
  std::vector<std::string> globs;
};

// What korva.json says, checked.
struct Project {
  fs::path root;
  std::string name;                 // "name": the game's name; empty: the project folder's name
  std::string settingsText = "{}";  // the "settings" object as JSON text
  std::string scriptFolder = "lua";
  bool scriptFolderGiven = false;   // "pack.scripts" names it (else the default)
  std::string scriptBundle = "scripts";
  int folderDepth = 2;
  std::vector<Rule> rules;
};

struct Asset {
  std::string path;  // asset path ("assets/..." lowercase, or a script key)
  std::string kind;
  std::string bytes;
  std::vector<SpriteEntry> sprites;
  std::string source;  // file it came from, for messages
  // What the input cache compares: the file's size and time, and those of a picture's sprite list.
  bool loaded = false;  // bytes are read (prefabs, materials and the base script are read when planned)
  uint64_t size = 0;
  int64_t mtime = 0;
  int64_t ctime = 0;   // changes on every write or rename, whatever a tool does to the mtime
  uint64_t inode = 0;
  int64_t sidecarSize = -1, sidecarTime = 0;  // -1: no "<file>.sprites.json"
};

struct BundlePlan {
  std::string name;
  std::vector<Asset> assets;
  std::set<std::string> dependencies;
};

// Every bundle of the game with its assets, and what each prefab or material names.
struct Plan {
  std::map<std::string, BundlePlan> bundles;
  std::map<std::string, std::set<std::string>> references;  // asset path -> asset paths it names
  std::vector<std::string> modules;  // the script modules of the scripts bundle ("Game/Hero")
};

// Gathers the problems of a phase, so that one pack reports every broken file rather than the first.
class Problems {
 public:
  // Runs step; a PackError it throws is kept, and the phase goes on with the next file.
  template <class Step>
  void attempt(Step&& step) {
    try {
      step();
    } catch (const PackError& e) {
      add(e);
    }
  }
  void add(const PackError& e) { m_list.insert(m_list.end(), e.problems().begin(), e.problems().end()); }
  void add(std::string problem) { m_list.push_back(std::move(problem)); }
  bool empty() const { return m_list.empty(); }
  // Throws every problem gathered as one PackError; nothing when there is none.
  void throwIfAny() {
    if (!m_list.empty()) throw PackError(std::move(m_list));
  }

 private:
  std::vector<std::string> m_list;
};

// "line N: " for the first line where a JSON text holds value as a string (preferring one right after the
// key `key`), or "" when it is not written there plainly.
std::string linePrefix(std::string_view text, std::string_view key, const std::string& value);
// Checks the names a prefab uses that are not asset files: the script module each behaviour runs must be
// in the scripts bundle, and each "<picture>#<sprite>" must be a sprite of that picture.
class PrefabNames {
 public:
  // The scripts bundle's name and its modules ("Game/Hero").
  PrefabNames(std::string bundle, const std::vector<std::string>& modules);
  // Throws PackError naming the prefab's file and line, the name, and the closest known one.
  // pictureFile gives the file of a picture's asset path, or "" when the asset is not a picture.
  void check(const Prefab& prefab, std::string_view text, const std::string& file,
             const std::function<std::string(const std::string& assetPath)>& pictureFile);

 private:
  // A picture's sprite names: its sprite list's, or the file's stem for a picture without one.
  const std::vector<std::string>& spritesOf(const std::string& file);

  std::string m_bundle;
  const std::vector<std::string>& m_modules;
  std::unordered_set<std::string> m_keys;  // the modules' catalogue keys
  std::unordered_map<std::string, std::vector<std::string>> m_sprites;
};

// Reads an asset's whole file when it is not read yet and checks that a picture, sound or font decodes
// (a picture's sprites come from pictureSprites). Throws PackError naming the file.
void loadAsset(Asset& asset);
// A picture's sprites (its "<file>.sprites.json", or one sprite of the whole picture) without reading
// the whole picture; throws PackError naming the file.
std::vector<SpriteEntry> pictureSprites(const std::string& file);
// Checks that a loaded picture, sound or font decodes; throws PackError naming its file.
void checkDecodes(const Asset& asset);
// A hash of what a bundle is made from (names, kinds, file sizes and times, dependencies): a bundle
// whose key matches the last pack's need not be built again.
uint64_t inputKey(const BundlePlan& bundle);

// What the input cache compares of a file.
struct Stamp {
  uint64_t size = 0;
  int64_t mtime = 0;
  int64_t ctime = 0;  // changes on every write or rename, whatever a tool does to the mtime
  uint64_t inode = 0;
};

// A regular file found below a folder: its path below the folder ('/'-separated) and its stamp.
struct Listed {
  std::string rel;
  Stamp st;
};

// The regular files below folder, in path order; none when it is not a folder. Throws PackError naming a
// folder that cannot be read.
std::vector<Listed> listFiles(const fs::path& folder);
// A file's path from its folder's path and its path below it.
std::string joined(const fs::path& folder, const std::string& rel);

// Reads and checks korva.json (every key of the wrong type is an error naming it); throws PackError.
Project readProject(const fs::path& root);
// Collects the scripts and the content into bundles; throws PackError naming the file.
Plan planBundles(const Project& project);
// Gives each bundle the bundles of the assets its prefabs and materials name.
void linkDependencies(Plan& plan);

// Glob over '/'-separated paths: "**" matches any number of segments, "*" and "?" stay inside one.
bool globMatch(std::string_view pattern, std::string_view path);

// Reads a whole file; throws PackError naming it.
std::string readFile(const fs::path& p);
// Replaces a file atomically unless it already holds exactly these bytes; true when written.
// Throws PackError naming the file.
bool replaceFile(const fs::path& file, std::span<const uint8_t> bytes);

}  // namespace korva::tools::packer
