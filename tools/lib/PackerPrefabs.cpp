// Pack-time checks of what a prefab names beyond asset files: the script modules of its behaviours and
// the sprites of the atlases it uses.
#include <nlohmann/json.hpp>

#include "engine/core/TextMatch.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/TreeData.h"
#include "host/assets/CAssetManager.h"
#include "host/assets/Text.h"
#include "tools/lib/PackerPhases.h"

namespace korva::tools::packer {

namespace {

// The field of a behaviour that names the script module it runs.
constexpr const char* kModuleField = "m_strLuaPathFileName";

// The line (from 1) of the first place the text holds value as a JSON string, preferring one right after
// the key `key`; 0 when it is not written there as plain text (escaped, say).
size_t lineOf(std::string_view text, std::string_view key, const std::string& value) {
  std::string token = nlohmann::json(value).dump();
  auto line = [&](size_t at) { return size_t(std::count(text.begin(), text.begin() + long(at), '\n')) + 1; };
  if (!key.empty()) {
    std::string quoted = nlohmann::json(std::string(key)).dump();
    for (size_t at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
      size_t v = at + quoted.size();
      while (v < text.size() && (text[v] == ' ' || text[v] == '\t' || text[v] == '\r' || text[v] == '\n' || text[v] == ':'))
        ++v;
      if (text.compare(v, token.size(), token) == 0) return line(v);
    }
  }
  size_t at = text.find(token);
  return at == std::string_view::npos ? 0 : line(at);
}


std::string closest(const std::string& word, const std::vector<std::string>& candidates) {
  ClosestMatch match(word);
  for (const std::string& c : candidates) match.offer(c);
  return match.match().empty() ? std::string() : " (did you mean " + match.match() + "?)";
}

}  // namespace

std::string linePrefix(std::string_view text, std::string_view key, const std::string& value) {
  size_t line = lineOf(text, key, value);
  return line ? "line " + std::to_string(line) + ": " : std::string();
}

PrefabNames::PrefabNames(std::string bundle, const std::vector<std::string>& modules)
    : m_bundle(std::move(bundle)), m_modules(modules) {
  for (const std::string& m : modules) m_keys.insert(host::CAssetManager::scriptName(m).key);
}

const std::vector<std::string>& PrefabNames::spritesOf(const std::string& file) {
  auto it = m_sprites.find(file);
  if (it != m_sprites.end()) return it->second;
  std::vector<std::string> names;
  fs::path side = file + ".sprites.json";
  std::error_code ec;
  if (fs::exists(side, ec)) {
    try {
      nlohmann::json doc = nlohmann::json::parse(readFile(side));
      for (const nlohmann::json& s : doc.at("sprites")) names.push_back(s.at("name").get<std::string>());
    } catch (const nlohmann::json::exception& e) {
      throw PackError("Failed to read '" + side.string() + "': " + e.what());
    }
  } else {
    names.push_back(fs::path(file).stem().string());  // a picture without a list is one sprite
  }
  return m_sprites.emplace(file, std::move(names)).first->second;
}

void PrefabNames::check(const Prefab& prefab, std::string_view text, const std::string& file,
                        const std::function<std::string(const std::string& assetPath)>& pictureFile) {
  const detail::TreeData& tree = prefab.data();
  for (const detail::Node& node : tree.nodes)
    for (const detail::ComponentEntry& c : node.components)
      for (const detail::FieldValue& f : c.fields) {
        if (f.field->name != kModuleField) continue;
        const auto* module = std::get_if<std::string>(&f.value.data);
        if (!module || module->empty() || m_keys.count(host::CAssetManager::scriptName(*module).key)) continue;
        throw PackError("Failed to pack '" + file + "': " + linePrefix(text, kModuleField, *module) +
                        "object '" + node.path + "', component '" + std::string(c.type->name) +
                        "' runs the script module '" + *module + "', which the scripts bundle '" + m_bundle +
                        "' lacks" + closest(*module, m_modules));
      }
  for (const detail::AssetUse& use : tree.assets) {
    size_t hash = use.path.find('#');
    if (hash == std::string::npos) continue;
    std::string picture = pictureFile(host::toLower(use.path.substr(0, hash)));
    if (picture.empty()) continue;  // not a picture: its parts are not checked here
    std::string sprite = use.path.substr(hash + 1);
    const std::vector<std::string>& names = spritesOf(picture);
    if (std::find(names.begin(), names.end(), sprite) != names.end()) continue;
    throw PackError("Failed to pack '" + file + "': " + linePrefix(text, {}, use.path) + use.where +
                    " names the sprite '" + sprite + "' of '" + use.path.substr(0, hash) +
                    "', which has no sprite of that name" + closest(sprite, names));
  }
}

}  // namespace korva::tools::packer
