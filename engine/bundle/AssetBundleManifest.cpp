/*
 * Turns the list of bundles and their dependencies into JSON text and back, and answers dependency
 * questions from it. Parsing stops at the first bad entry and puts the reason in error. A manifest
 * object indexes its bundles by name once, in the constructor, and lookups go through that index
 * to positions in the stored list.
 */
#include "engine/bundle/AssetBundleManifest.h"

#include <deque>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace korva {

using nlohmann::json;

std::string encodeManifest(const ManifestData& manifest) {
  json bundles = json::array();
  for (const auto& [name, deps] : manifest.bundles)
    bundles.push_back({{"name", name}, {"dependencies", deps}});
  return json{{"format", 1}, {"bundles", bundles}}.dump(1);
}

bool parseManifest(std::string_view text, ManifestData& out, std::string& error) {
  // With exceptions off, malformed text comes back as a discarded value, which the check below
  // turns into an error.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  auto bundles = doc.is_object() ? doc.find("bundles") : doc.end();
  if (doc.is_discarded() || !doc.is_object() || bundles == doc.end() || !bundles->is_array()) {
    error = "the manifest is not a JSON object with a \"bundles\" array";
    return false;
  }
  // Cleared only once the outer shape is right: a failure above leaves out untouched, a failure in
  // an entry leaves the entries read before it.
  out.bundles.clear();
  std::unordered_set<std::string> seen;
  for (const json& b : *bundles) {
    auto name = b.is_object() ? b.find("name") : b.end();
    if (name == b.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
      error = "a manifest entry has no bundle name";
      return false;
    }
    const std::string& n = name->get_ref<const std::string&>();
    if (!seen.insert(n).second) {
      error = "the manifest lists bundle '" + n + "' twice";
      return false;
    }
    std::vector<std::string> deps;
    // A missing list is accepted and stands for no dependencies.
    if (auto d = b.find("dependencies"); d != b.end()) {
      if (!d->is_array()) {
        error = "the dependencies of bundle '" + n + "' are not a list";
        return false;
      }
      for (const json& dep : *d) {
        if (!dep.is_string()) {
          error = "a dependency of bundle '" + n + "' is not a name";
          return false;
        }
        deps.push_back(dep.get<std::string>());
      }
    }
    out.bundles.emplace_back(n, std::move(deps));
  }
  return true;
}

AssetBundleManifest::AssetBundleManifest(ManifestData data) : m_data(std::move(data)) {
  for (size_t i = 0; i < m_data.bundles.size(); ++i) m_index.emplace(m_data.bundles[i].first, i);
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  out.reserve(m_data.bundles.size());
  for (const auto& b : m_data.bundles) out.push_back(b.first);
  return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
  auto it = m_index.find(std::string(bundle));
  return it == m_index.end() ? std::vector<std::string>{} : m_data.bundles[it->second].second;
}

// Walks breadth-first: if A lists B and C, and B lists D and A, the queue takes A, B, C, D and the
// result is B, C, D.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen{std::string(bundle)};
  std::deque<std::string> queue{std::string(bundle)};
  while (!queue.empty()) {
    auto it = m_index.find(queue.front());
    queue.pop_front();
    // A dependency that the manifest doesn't list as a bundle stays in the result but leads no
    // further.
    if (it == m_index.end()) continue;
    for (const auto& dep : m_data.bundles[it->second].second)
      if (seen.insert(dep).second) {
        out.push_back(dep);
        queue.push_back(dep);
      }
  }
  return out;
}

}  // namespace korva
