// Collecting a project's scripts and content into planned bundles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <future>
#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <nlohmann/json.hpp>

#include "binding/State.h"
#include "engine/assets/AudioCodec.h"
#include "engine/assets/Font.h"
#include "engine/assets/ImageCodec.h"
#include "engine/scene/LoadError.h"
#include "engine/scene/Prefab.h"
#include "host/assets/CAssetManager.h"
#include "host/assets/Text.h"
#include "host/assets/BundleName.h"
#include "tools/lib/Cli.h"
#include "tools/lib/PackerPhases.h"
#include "tools/lib/PngCheck.h"

namespace korva::tools::packer {

using json = nlohmann::json;

bool globMatch(std::string_view pat, std::string_view s) {
  if (pat.empty()) return s.empty();
  if (pat.substr(0, 2) == "**") {
    std::string_view rest = pat.substr(2);
    // A trailing "**" takes everything below.
    if (rest.empty()) return true;
    if (rest[0] == '/') rest = rest.substr(1);
    for (size_t i = 0; i <= s.size(); ++i)
      if ((i == 0 || s[i - 1] == '/') && globMatch(rest, s.substr(i))) return true;
    return globMatch(rest, s);
  }
  if (pat[0] == '*') {
    for (size_t i = 0; i <= s.size(); ++i) {
      if (globMatch(pat.substr(1), s.substr(i))) return true;
      if (i < s.size() && s[i] == '/') break;
    }
    return false;
  }
  if (s.empty()) return false;
  if (pat[0] == '?' ? s[0] != '/' : pat[0] == s[0]) return globMatch(pat.substr(1), s.substr(1));
  return false;
}

namespace {

std::string kindOf(const std::string& ext) {
  static const std::map<std::string, std::string> kinds = {
      {".png", "texture"}, {".jpg", "texture"}, {".jpeg", "texture"},
      {".wav", "audio"},   {".ogg", "audio"},   {".mat", "material"},
      {".ttf", "font"},    {".otf", "font"},    {".prefab", "prefab"}};
  auto it = kinds.find(ext);
  return it == kinds.end() ? "text" : it->second;
}

Vector2 vec2(const json& j, Vector2 def) {
  return j.is_array() && j.size() == 2 ? Vector2{j[0].get<float>(), j[1].get<float>()} : def;
}

// Reads the image size from a PNG or JPEG header (the sprite of a whole picture needs it).
bool imageSize(const std::string& bytes, int& w, int& h) {
  auto u8 = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 24 && bytes.compare(1, 3, "PNG") == 0) {
    w = (u8(16) << 24) | (u8(17) << 16) | (u8(18) << 8) | u8(19);
    h = (u8(20) << 24) | (u8(21) << 16) | (u8(22) << 8) | u8(23);
    return true;
  }
  for (size_t i = 2; i + 9 < bytes.size();) {
    if (u8(i) != 0xFF) return false;
    unsigned char marker = u8(i + 1);
    size_t len = (u8(i + 2) << 8) | u8(i + 3);
    if (marker >= 0xC0 && marker <= 0xC3) {
      h = (u8(i + 5) << 8) | u8(i + 6);
      w = (u8(i + 7) << 8) | u8(i + 8);
      return true;
    }
    i += 2 + len;
  }
  return false;
}

// Sprites of a picture of the size (when sized): from "<file>.sprites.json" when present, else one sprite
// named after the file.
std::vector<SpriteEntry> spritesOf(const fs::path& file, bool sized, int w, int h) {
  fs::path side = file;
  side += ".sprites.json";
  if (!fs::exists(side)) {
    if (!sized) return {};
    SpriteEntry e;
    e.name = file.stem().string();
    e.rect = Rect(0, 0, float(w), float(h));
    return {e};
  }
  json doc;
  try {
    doc = json::parse(readFile(side));
  } catch (const json::exception& e) {
    throw PackError("Failed to read '" + side.string() + "': " + e.what());
  }
  std::vector<SpriteEntry> out;
  try {
    for (const json& s : doc.at("sprites")) {
      SpriteEntry e;
      e.name = s.at("name").get<std::string>();
      const json& r = s.at("rect");
      e.rect = Rect(r.at(0).get<float>(), r.at(1).get<float>(), r.at(2).get<float>(), r.at(3).get<float>());
      e.pivot = vec2(s.value("pivot", json()), {0.5f, 0.5f});
      if (s.contains("border")) {
        const json& b = s["border"];
        e.border =
            Vector4(b.at(0).get<float>(), b.at(1).get<float>(), b.at(2).get<float>(), b.at(3).get<float>());
      }
      e.pixelsPerUnit = s.value("pixelsPerUnit", 100.f);
      if (sized && (e.rect.x < 0 || e.rect.y < 0 || e.rect.xMax() > w || e.rect.yMax() > h))
        throw PackError("Failed to read '" + side.string() + "': sprite '" + e.name + "' lies outside the " +
                        std::to_string(w) + "x" + std::to_string(h) + " picture");
      out.push_back(std::move(e));
    }
  } catch (const json::exception& e) {
    throw PackError("Failed to read '" + side.string() + "': " + e.what());
  }
  return out;
}

// Every string in a material file that names an asset of the project. Walks with a list of its own, so
// a file nested any depth costs memory, not the stack.
template <class Known>
void collectReferences(const json& root, const Known& known, std::set<std::string>& out) {
  std::vector<const json*> pending = {&root};
  while (!pending.empty()) {
    const json& j = *pending.back();
    pending.pop_back();
    if (j.is_string()) {
      std::string s = host::toLower(j.get<std::string>());
      s = s.substr(0, s.find('#'));  // "atlas.png#sprite" names the atlas
      if (known.count(s)) out.insert(s);
    } else if (j.is_structured()) {
      for (const json& v : j) pending.push_back(&v);
    }
  }
}

std::string defaultBundle(const std::string& rel, int depth) {
  // rel is relative to assets/; its folder, cut to `depth` levels, names the bundle.
  std::string folder = fs::path(rel).parent_path().generic_string();
  if (folder.empty()) return "main";
  std::string out;
  int level = 0;
  size_t pos = 0;
  while (pos <= folder.size() && level < depth) {
    size_t slash = folder.find('/', pos);
    if (slash == std::string::npos) slash = folder.size();
    if (!out.empty()) out += '/';
    out += folder.substr(pos, slash - pos);
    ++level;
    pos = slash + 1;
  }
  return host::toLower(out);
}

}  // namespace

// Pictures, sounds and fonts are decoded at pack time, so a broken one is found with its file rather
// than when the game first loads it.
void checkDecodes(const Asset& a) {
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(a.bytes.data()), a.bytes.size());
  std::string error;
  bool ok = true;
  if (a.kind == "texture") {
    // A PNG is checked without being decoded (the same verdict at a fraction of the work), and only a
    // doubtful one is decoded; a JPEG decodes.
    tools::PngVerdict verdict = tools::isPng(bytes) ? tools::checkPng(bytes, error) : tools::PngVerdict::Unsure;
    if (verdict == tools::PngVerdict::Damaged) {
      ok = false;
    } else if (verdict == tools::PngVerdict::Unsure) {
      ImageData image;
      ok = decodeImage(bytes, image, error);
    }
  } else if (a.kind == "audio") {
    AudioData audio;
    ok = decodeAudio(bytes, audio, error);
  } else if (a.kind == "font") {
    ok = Font::validate(bytes, error);
  }
  if (!ok) throw PackError("Failed to pack '" + a.source + "': " + error);
}

namespace {

// Asset path -> the file it came from, to refuse two files of one path.
using Owners = std::unordered_map<std::string, std::string>;

void addAsset(Plan& plan, Owners& owner, const std::string& bundle, Asset a) {
  if (auto [it, fresh] = owner.emplace(a.path, a.source); !fresh)
    throw PackError("Failed to pack '" + a.source + "': its asset path '" + a.path + "' is also used by '" +
                    it->second + "'");
  BundlePlan& b = plan.bundles[bundle];
  b.name = bundle;
  b.assets.push_back(std::move(a));
}

// An asset of a listed file, with the file's stamp (and its sprite list's), not yet read.
Asset fileAsset(std::string path, std::string kind, std::string source, const Stamp& st, const Stamp* sidecar) {
  Asset a;
  a.path = std::move(path);
  a.kind = std::move(kind);
  a.source = std::move(source);
  a.size = st.size;
  a.mtime = st.mtime;
  a.ctime = st.ctime;
  a.inode = st.inode;
  if (sidecar) {
    a.sidecarSize = int64_t(sidecar->size);
    a.sidecarTime = sidecar->ctime;
  }
  return a;
}

// A scripts folder that does not exist, with the closest folder of the project.
void checkScriptFolder(const Project& project, Problems& problems) {
  fs::path scripts = project.root / project.scriptFolder;
  std::error_code ec;
  if (fs::is_directory(scripts, ec)) return;
  std::vector<std::string> folders;
  for (auto it = fs::directory_iterator(project.root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (std::error_code e; it->is_directory(e) && it->path().filename() != "assets")
      folders.push_back(it->path().filename().string());
  problems.add("Failed to pack '" + project.root.string() + "': the scripts folder '" + scripts.string() +
               "' does not exist (" +
               (project.scriptFolderGiven ? "\"pack.scripts\" in korva.json names it"
                                          : "the default; \"pack.scripts\" in korva.json names another") +
               ")" + didYouMean(project.scriptFolder, folders));
}

// Scripts: module "Update/LuaGame" from lua/Update/LuaGame.lua, keyed as the script reader asks.
void planScripts(const Project& project, Plan& plan, Owners& owner, const std::vector<Listed>& listed,
                 Problems& problems) {
  fs::path scripts = project.root / project.scriptFolder;
  for (const Listed& f : listed) {
    // "x.lua" files only ("lua/.lua" has no name before its ending).
    if (!host::endsWith(f.rel, ".lua") || f.rel == ".lua" || host::endsWith(f.rel, "/.lua")) continue;
    std::string module = f.rel.substr(0, f.rel.size() - 4);
    auto name = host::CAssetManager::scriptName(module);
    plan.modules.push_back(module);
    problems.attempt([&] {
      addAsset(plan, owner, project.scriptBundle, fileAsset(name.key, "text", joined(scripts, f.rel), f.st, nullptr));
    });
  }
  // The binding layer's own base script always travels with the game's scripts.
  auto name = host::CAssetManager::scriptName(binding::kBaseScriptName);
  Asset base{name.key, "text", std::string(binding::embeddedBaseScript()), {}, "the base script"};
  base.loaded = true;
  addAsset(plan, owner, project.scriptBundle, std::move(base));
}

// Which globs of the bundle rules matched a file: each must match at least one, or the rule is a mistake.
class GlobUse {
 public:
  explicit GlobUse(const std::vector<Rule>& rules) : m_rules(rules) {
    for (const Rule& r : rules) m_left += r.globs.size();
    for (const Rule& r : rules) m_used.emplace_back(r.globs.size(), false);
  }
  // The bundle of the first rule whose glob matches path ("" when none does), marking the globs it matches.
  std::string bundleOf(const std::string& path) {
    std::string bundle;
    for (size_t r = 0; r < m_rules.size() && (bundle.empty() || m_left); ++r)
      for (size_t g = 0; g < m_rules[r].globs.size(); ++g) {
        if (!bundle.empty() && m_used[r][g]) continue;
        if (!globMatch(m_rules[r].globs[g], path)) continue;
        if (!m_used[r][g]) m_used[r][g] = true, --m_left;
        if (bundle.empty()) bundle = m_rules[r].bundle;
      }
    return bundle;
  }
  // A problem for each rule with a glob that matched nothing (and with no globs at all).
  void report(const fs::path& file, const std::vector<std::string>& paths, Problems& problems) const {
    for (size_t r = 0; r < m_rules.size(); ++r) {
      const Rule& rule = m_rules[r];
      if (rule.globs.empty())
        problems.add("Failed to read '" + file.string() + "': \"" + rule.key +
                     ".include\" is empty, so bundle '" + rule.bundle + "' would hold nothing");
      for (size_t g = 0; g < rule.globs.size(); ++g)
        if (!m_used[r][g])
          problems.add("Failed to read '" + file.string() + "': \"" + rule.key + ".include[" + std::to_string(g) +
                       "]\" ('" + rule.globs[g] + "') matches no file of the project" +
                       suggestion(rule.globs[g], paths));
    }
  }

 private:
  // The glob the author probably meant: with "assets/" in front, or with its folder part replaced by the
  // closest folder of the project.
  static std::string suggestion(const std::string& glob, const std::vector<std::string>& paths) {
    auto matchesAny = [&](const std::string& g) {
      return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return globMatch(g, p); });
    };
    if (!glob.starts_with("assets/") && matchesAny("assets/" + glob))
      return " (asset paths begin with \"assets/\": did you mean assets/" + glob + "?)";
    size_t wild = glob.find_first_of("*?");
    size_t slash = glob.rfind('/', wild == std::string::npos ? glob.size() : wild);
    if (slash == std::string::npos) return {};
    std::string folder = glob.substr(0, slash + 1);
    std::set<std::string> folders;
    for (const std::string& p : paths)
      for (size_t i = p.find('/'); i != std::string::npos; i = p.find('/', i + 1)) folders.insert(p.substr(0, i + 1));
    std::string closest = closestMatch(folder, {folders.begin(), folders.end()});
    if (closest.empty() || !matchesAny(closest + glob.substr(slash + 1))) return {};
    return " (did you mean " + closest + glob.substr(slash + 1) + "?)";
  }

  const std::vector<Rule>& m_rules;
  std::vector<std::vector<bool>> m_used;
  size_t m_left = 0;
};

// Content under assets/: each file with its kind, sprites and the assets it names.
void planContent(const Project& project, Plan& plan, Owners& owner, const std::vector<Listed>& listed,
                 Problems& problems) {
  fs::path assetsRoot = project.root / "assets";
  // Sprite lists ("<picture>.sprites.json") go with their pictures; hidden files stay out.
  std::unordered_map<std::string_view, const Stamp*> sidecars;
  std::vector<const Listed*> files;
  files.reserve(listed.size());
  for (const Listed& f : listed) {
    std::string_view rel = f.rel;
    std::string_view fname = rel.substr(rel.rfind('/') + 1);
    if (host::endsWith(fname, ".sprites.json"))
      sidecars.emplace(rel.substr(0, rel.size() - std::strlen(".sprites.json")), &f.st);
    else if (!fname.starts_with("."))
      files.push_back(&f);
  }
  std::unordered_map<std::string, const Listed*> known;  // asset path -> its file
  known.reserve(files.size());
  owner.reserve(owner.size() + files.size());
  for (const Listed* f : files) known.emplace("assets/" + host::toLower(f->rel), f);
  PrefabNames names(project.scriptBundle, plan.modules);
  auto pictureFile = [&](const std::string& assetPath) {
    auto it = known.find(assetPath);
    if (it == known.end()) return std::string();
    const std::string& rel = it->second->rel;
    size_t dot = rel.rfind('.');
    bool picture = dot != std::string::npos && kindOf(host::toLower(rel.substr(dot))) == "texture";
    return picture ? joined(assetsRoot, rel) : std::string();
  };
  GlobUse globs(project.rules);
  // A folder's bundle name, worked out and checked once per folder ("" when it is not usable).
  std::unordered_map<std::string_view, std::string> folderBundles;
  for (const Listed* listedFile : files) {
    const std::string& rel = listedFile->rel;
    std::string path = "assets/" + host::toLower(rel);
    size_t dot = rel.rfind('.'), slash = rel.rfind('/');
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                          ? std::string()
                          : host::toLower(rel.substr(dot));
    std::string kind = kindOf(ext);
    auto side = kind == "texture" ? sidecars.find(rel) : sidecars.end();
    std::string f = joined(assetsRoot, rel);
    std::string bundle = globs.bundleOf(path);
    if (bundle.empty()) {
      std::string_view folder = std::string_view(rel).substr(0, slash == std::string::npos ? 0 : slash);
      auto named = folderBundles.find(folder);
      if (named == folderBundles.end()) {
        std::string name = defaultBundle(rel, project.folderDepth);
        if (std::string why = host::bundleNameProblem(name); !why.empty()) {
          problems.add("Failed to pack '" + f + "': its folder gives the bundle name '" + name +
                       "', which is not usable (" + why + "); give it a \"bundles\" rule in korva.json");
          name.clear();
        }
        named = folderBundles.emplace(folder, std::move(name)).first;
      }
      bundle = named->second;
      if (bundle.empty()) continue;
    }
    problems.attempt([&] {
      Asset a = fileAsset(path, kind, f, listedFile->st, side == sidecars.end() ? nullptr : side->second);
      // Prefabs and materials are read now: what they name decides the bundles' dependencies.
      if (a.kind == "prefab" || a.kind == "material") loadAsset(a);
      if (a.kind == "prefab") {
        // The prefab reader checks the whole file and lists the assets it names.
        try {
          auto prefab = Prefab::FromText(a.bytes, f);
          for (const std::string& ref : prefab->assetReferences()) {
            std::string target = host::toLower(ref.substr(0, ref.find('#')));
            if (!known.count(target))
              throw PackError("Failed to pack '" + f + "': " + linePrefix(a.bytes, {}, ref) + "it names '" + ref +
                              "', which the project lacks");
            plan.references[path].insert(target);
          }
          names.check(*prefab, a.bytes, f, pictureFile);
        } catch (const LoadError& e) {
          throw PackError(e.what());
        }
      } else if (a.kind == "material") {
        try {
          collectReferences(json::parse(a.bytes), known, plan.references[path]);
        } catch (const json::exception& e) {
          throw PackError("Failed to read '" + f + "': " + e.what());
        }
      }
      addAsset(plan, owner, bundle, std::move(a));
    });
  }
  std::vector<std::string> paths;
  if (!project.rules.empty()) {
    paths.reserve(known.size());
    for (const auto& [path, file] : known) paths.push_back(path);
    std::sort(paths.begin(), paths.end());
  }
  globs.report(project.root / kProjectFile, paths, problems);
}

}  // namespace

void loadAsset(Asset& a) {
  if (a.loaded) return;
  a.bytes = readFile(a.source);
  checkDecodes(a);
  a.loaded = true;
}

std::vector<SpriteEntry> pictureSprites(const std::string& file) {
  // The size is in the first bytes of a PNG, and after the metadata segments of a JPEG, which are
  // rarely long: read a head, and the whole file only when the size lies beyond it.
  std::string head;
  {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw PackError("Failed to read '" + file + "': " + std::strerror(errno));
    head.resize(64 << 10);
    ssize_t n;
    while ((n = ::pread(fd, head.data(), head.size(), 0)) < 0 && errno == EINTR) {
    }
    int err = errno;
    ::close(fd);
    if (n < 0) throw PackError("Failed to read '" + file + "': " + std::strerror(err));
    head.resize(size_t(n));
  }
  int w = 0, h = 0;
  bool sized = imageSize(head, w, h);
  if (!sized && head.size() == 64 << 10) sized = imageSize(readFile(file), w, h);
  return spritesOf(file, sized, w, h);
}

uint64_t inputKey(const BundlePlan& b) {
  XXH64_state_t* state = XXH64_createState();
  XXH64_reset(state, 0);
  auto add = [&](const void* p, size_t n) { XXH64_update(state, p, n); };
  auto text = [&](std::string_view s) {
    uint64_t n = s.size();
    add(&n, sizeof n);
    add(s.data(), s.size());
  };
  // The format version and this file's own version: either changing invalidates every entry.
  const uint32_t versions[] = {bundleformat::kVersion, 1};
  add(versions, sizeof versions);
  text(b.name);
  for (const std::string& d : b.dependencies) text(d);
  for (const Asset& a : b.assets) {
    text(a.path);
    text(a.kind);
    text(a.source);
    if (a.loaded && a.mtime == 0) text(a.bytes);  // no file (the base script): its text is the input
    const int64_t stamp[] = {int64_t(a.size), a.mtime, a.ctime, int64_t(a.inode), a.sidecarSize, a.sidecarTime};
    add(stamp, sizeof stamp);
  }
  uint64_t key = XXH64_digest(state);
  XXH64_freeState(state);
  return key;
}

Plan planBundles(const Project& project) {
  Plan plan;
  Owners owner;
  Problems problems;
  // The content is listed while the scripts are (the future waits for its listing even when this throws).
  auto content = std::async(std::launch::async, listFiles, project.root / "assets");
  checkScriptFolder(project, problems);
  planScripts(project, plan, owner, listFiles(project.root / project.scriptFolder), problems);
  planContent(project, plan, owner, content.get(), problems);
  // A bundle's name is its file path, so no bundle may be named like the folder of another.
  for (auto& [name, b] : plan.bundles) {
    auto next = plan.bundles.lower_bound(name + "/");
    if (next != plan.bundles.end() && next->first.starts_with(name + "/"))
      problems.add("Failed to pack '" + project.root.string() + "': bundle '" + name + "' (from '" +
                      b.assets.front().source + "') would be a file where bundle '" + next->first +
                      "' needs a folder; give one of them another name with a \"bundles\" rule in korva.json");
  }
  problems.throwIfAny();
  return plan;
}

void linkDependencies(Plan& plan) {
  if (plan.references.empty()) return;  // nothing names anything
  // Only the bundles of the assets that name or are named are looked up. The plan is complete: its
  // paths and names stay where they are while this runs.
  std::unordered_map<std::string_view, BundlePlan*> bundleOf;
  for (const auto& [path, refs] : plan.references) {
    bundleOf.emplace(path, nullptr);
    for (const std::string& r : refs) bundleOf.emplace(r, nullptr);
  }
  for (auto& [name, b] : plan.bundles)
    for (const Asset& a : b.assets)
      if (auto it = bundleOf.find(a.path); it != bundleOf.end()) it->second = &b;
  for (const auto& [path, refs] : plan.references) {
    BundlePlan* from = bundleOf.at(path);
    for (const std::string& r : refs)
      if (BundlePlan* to = bundleOf.at(r); to && from && to != from) from->dependencies.insert(to->name);
  }
}

}  // namespace korva::tools::packer
