#include "tools/lib/Packer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "binding/State.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/scene/LoadError.h"
#include "engine/scene/Prefab.h"
#include "host/assets/CAssetManager.h"
#include "host/assets/Text.h"
#include "host/boot/HostTypes.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace korva::tools {

namespace {

struct Asset {
  std::string path;  // asset path ("assets/..." lowercase, or a script key)
  std::string kind;
  std::string bytes;
  std::vector<SpriteEntry> sprites;
  std::string source;  // file it came from, for messages
};

struct BundlePlan {
  std::string name;
  std::vector<Asset> assets;
  std::set<std::string> dependencies;
};

struct Rule {
  std::string bundle;
  std::vector<std::string> globs;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw PackError("Failed to read '" + p.string() + "': cannot open the file");
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw PackError("Failed to read '" + p.string() + "': read error");
  return s.str();
}

// Glob over '/'-separated paths: "**" matches any number of segments, "*" and "?" stay inside one.
bool globMatch(std::string_view pat, std::string_view s) {
  if (pat.empty()) return s.empty();
  if (pat.substr(0, 2) == "**") {
    std::string_view rest = pat.substr(2);
    if (!rest.empty() && rest[0] == '/') rest = rest.substr(1);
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

// Sprites of a picture: from "<file>.sprites.json" when present, else one sprite named after the file.
std::vector<SpriteEntry> spritesOf(const fs::path& file, const std::string& bytes) {
  fs::path side = file;
  side += ".sprites.json";
  int w = 0, h = 0;
  bool sized = imageSize(bytes, w, h);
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

// Every string in a prefab or material file that names an asset of the project.
void collectReferences(const json& j, const std::set<std::string>& known, std::set<std::string>& out) {
  if (j.is_string()) {
    std::string s = host::toLower(j.get<std::string>());
    s = s.substr(0, s.find('#'));  // "atlas.png#sprite" names the atlas
    if (known.count(s)) out.insert(s);
  } else if (j.is_structured()) {
    for (const json& v : j) collectReferences(v, known, out);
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

bool sameFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) != bytes.size()) return false;
  std::string old = readFile(p);
  return std::equal(old.begin(), old.end(), bytes.begin(), bytes.end(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

std::string sizeText(long long bytes) {
  char buf[32];
  if (bytes >= 1 << 20)
    std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1048576.0);
  else
    std::snprintf(buf, sizeof buf, "%.1f KB", bytes / 1024.0);
  return buf;
}

}  // namespace

PackResult pack(const PackOptions& opt) {
  auto started = std::chrono::steady_clock::now();
  auto say = [&](const std::string& line) {
    if (opt.progress)
      opt.progress(line);
    else
      std::printf("%s\n", line.c_str());
  };
  // Prefabs may name any engine or host component type.
  host::registerHostTypes();
  fs::path root(opt.project);
  if (!fs::is_directory(root)) throw PackError("Failed to pack '" + opt.project + "': not a folder");

  json desc = json::object();
  fs::path descFile = root / kProjectFile;
  if (fs::exists(descFile)) {
    try {
      desc = json::parse(readFile(descFile));
    } catch (const json::exception& e) {
      throw PackError("Failed to read '" + descFile.string() + "': " + e.what());
    }
  }
  json packDesc = desc.value("pack", json::object());
  std::string scriptFolder = packDesc.value("scripts", std::string("lua"));
  std::string scriptBundle = host::toLower(packDesc.value("scriptBundle", std::string("scripts")));
  int depth = packDesc.value("folderDepth", 2);
  std::vector<Rule> rules;
  for (const json& b : packDesc.value("bundles", json::array())) {
    Rule r;
    r.bundle = host::toLower(b.at("name").get<std::string>());
    for (const json& g : b.at("include")) r.globs.push_back(host::toLower(g.get<std::string>()));
    rules.push_back(std::move(r));
  }

  std::map<std::string, BundlePlan> plans;
  std::map<std::string, std::string> owner;  // asset path -> source file, to refuse clashes
  auto add = [&](const std::string& bundle, Asset a) {
    if (auto [it, fresh] = owner.emplace(a.path, a.source); !fresh)
      throw PackError("Failed to pack '" + a.source + "': its asset path '" + a.path + "' is also used by '" +
                      it->second + "'");
    BundlePlan& plan = plans[bundle];
    plan.name = bundle;
    plan.assets.push_back(std::move(a));
  };

  // Scripts: module "Update/LuaGame" from lua/Update/LuaGame.lua, keyed as the script reader asks.
  fs::path scripts = root / scriptFolder;
  if (fs::is_directory(scripts)) {
    for (const auto& entry : fs::recursive_directory_iterator(scripts)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".lua") continue;
      std::string module = fs::relative(entry.path(), scripts).generic_string();
      module.resize(module.size() - 4);
      auto name = host::CAssetManager::scriptName(module);
      add(scriptBundle, {name.key, "text", readFile(entry.path()), {}, entry.path().string()});
    }
  }
  // The binding layer's own base script always travels with the game's scripts.
  {
    auto name = host::CAssetManager::scriptName(binding::kBaseScriptName);
    add(scriptBundle, {name.key, "text", std::string(binding::embeddedBaseScript()), {}, "the base script"});
  }

  // Content under assets/.
  fs::path assetsRoot = root / "assets";
  std::vector<fs::path> files;
  if (fs::is_directory(assetsRoot))
    for (const auto& entry : fs::recursive_directory_iterator(assetsRoot)) {
      std::string fname = entry.path().filename().string();
      if (!entry.is_regular_file() || fname.starts_with(".") || host::endsWith(fname, ".sprites.json"))
        continue;
      files.push_back(entry.path());
    }
  std::sort(files.begin(), files.end());
  std::set<std::string> known;
  for (const fs::path& f : files)
    known.insert("assets/" + host::toLower(fs::relative(f, assetsRoot).generic_string()));
  std::map<std::string, std::set<std::string>> references;  // asset path -> assets it names
  for (const fs::path& f : files) {
    std::string rel = fs::relative(f, assetsRoot).generic_string();
    std::string path = "assets/" + host::toLower(rel);
    std::string ext = host::toLower(f.extension().string());
    Asset a{path, kindOf(ext), readFile(f), {}, f.string()};
    if (a.kind == "texture") a.sprites = spritesOf(f, a.bytes);
    if (a.kind == "prefab") {
      // The prefab reader checks the whole file and lists the assets it names.
      try {
        auto prefab = Prefab::FromText(a.bytes, f.string());
        for (const std::string& ref : prefab->assetReferences()) {
          std::string target = host::toLower(ref.substr(0, ref.find('#')));
          if (!known.count(target))
            throw PackError("Failed to pack '" + f.string() + "': it names '" + ref +
                            "', which the project lacks");
          references[path].insert(target);
        }
      } catch (const LoadError& e) {
        throw PackError(e.what());
      }
    } else if (a.kind == "material") {
      try {
        collectReferences(json::parse(a.bytes), known, references[path]);
      } catch (const json::exception& e) {
        throw PackError("Failed to read '" + f.string() + "': " + e.what());
      }
    }
    std::string bundle;
    for (const Rule& r : rules)
      for (const std::string& g : r.globs)
        if (bundle.empty() && globMatch(g, path)) bundle = r.bundle;
    if (bundle.empty()) bundle = defaultBundle(rel, depth);
    add(bundle, std::move(a));
  }
  if (plans.count(std::string(AssetBundleManifest::kBundleName)) ||
      plans.count(host::toLower(AssetBundleManifest::kBundleName)))
    throw PackError("Failed to pack '" + opt.project + "': the bundle name 'streamingassets' is reserved");

  // A bundle's name is its file path, so no bundle may be named like the folder of another.
  for (auto& [name, plan] : plans) {
    auto next = plans.lower_bound(name + "/");
    if (next != plans.end() && next->first.starts_with(name + "/"))
      throw PackError(
          "Failed to pack '" + opt.project + "': bundle '" + name + "' (from '" + plan.assets.front().source +
          "') would be a file where bundle '" + next->first +
          "' needs a folder; give one of them another name with a \"bundles\" rule in korva.json");
  }

  // Dependencies: the bundles of the assets that prefabs and materials name.
  std::map<std::string, std::string> bundleOf;
  for (auto& [name, plan] : plans)
    for (const Asset& a : plan.assets) bundleOf[a.path] = name;
  for (auto& [path, refs] : references)
    for (const std::string& r : refs)
      if (bundleOf[r] != bundleOf[path]) plans[bundleOf[path]].dependencies.insert(bundleOf[r]);

  PackResult result;
  fs::path out(opt.out);
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) throw PackError("Failed to create '" + out.string() + "': " + ec.message());

  ManifestData manifest;
  std::string catalogue;
  int index = 0;
  int total = static_cast<int>(plans.size()) + 1;
  auto emit = [&](BundleWriter& writer, const std::string& name, size_t assets) {
    std::vector<uint8_t> bytes = writer.toBytes();
    fs::path file = out / name;
    bool unchanged = sameFile(file, bytes);
    if (!unchanged) {
      std::string error;
      if (!writer.writeFile(file.string(), &error))
        throw PackError("Failed to write '" + file.string() + "': " + error);
      ++result.written;
    }
    ++result.bundles;
    result.bytes += static_cast<long long>(bytes.size());
    say("[" + std::to_string(++index) + "/" + std::to_string(total) + "] " + name + ": " +
        std::to_string(assets) + " assets, " + sizeText(static_cast<long long>(bytes.size())) +
        (unchanged ? ", unchanged" : ", written"));
  };
  for (auto& [name, plan] : plans) {
    BundleWriter writer(name);
    std::string line;
    for (Asset& a : plan.assets) {
      try {
        writer.addAsset(a.path, a.kind, std::string_view(a.bytes), a.sprites);
      } catch (const std::exception& e) {
        throw PackError("Failed to pack '" + a.source + "': " + e.what());
      }
      line += (line.empty() ? "" : ",") + a.path;
    }
    std::vector<std::string> deps(plan.dependencies.begin(), plan.dependencies.end());
    writer.setDependencies(deps);
    manifest.bundles.emplace_back(name, deps);
    catalogue += line + "|" + name + "\n";
    result.assets += static_cast<int>(plan.assets.size());
    emit(writer, name, plan.assets.size());
  }
  BundleWriter manifestWriter{std::string(AssetBundleManifest::kBundleName)};
  manifestWriter.addManifest(manifest);
  emit(manifestWriter, std::string(AssetBundleManifest::kBundleName), 1);

  // The settings travel with the packed game: they are the start scene's stored values on the device.
  {
    json packedDesc = {{"settings", desc.value("settings", json::object())}};
    std::string text = packedDesc.dump(2) + "\n";
    fs::path file = out / kProjectFile;
    if (!sameFile(file, std::vector<uint8_t>(text.begin(), text.end())))
      std::ofstream(file, std::ios::binary) << text;
  }

  fs::path catalogueFile = out / "AssetRelateData.txt";
  std::vector<uint8_t> catalogueBytes(catalogue.begin(), catalogue.end());
  if (!sameFile(catalogueFile, catalogueBytes)) {
    fs::path tmp = catalogueFile;
    tmp += ".tmp";
    {
      std::ofstream o(tmp, std::ios::binary);
      o.write(catalogue.data(), static_cast<std::streamsize>(catalogue.size()));
      if (!o) throw PackError("Failed to write '" + catalogueFile.string() + "': write error");
    }
    fs::rename(tmp, catalogueFile, ec);
    if (ec) throw PackError("Failed to write '" + catalogueFile.string() + "': " + ec.message());
  }

  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "packed %d bundles (%d written, %d unchanged), %d assets, %s in %.2f s -> %s", result.bundles,
                result.written, result.bundles - result.written, result.assets,
                sizeText(result.bytes).c_str(), secs, out.string().c_str());
  say(summary);
  return result;
}

}  // namespace korva::tools
