#include "engine/scene/SceneLoader.h"

#include <filesystem>

#include "engine/core/Scene.h"
#include "engine/scene/TreeData.h"

namespace korva {

void LoadSceneText(std::string_view text, std::string sourceName) {
  detail::TreeData data = detail::parseTree(text, std::move(sourceName), true);
  std::string failPrefix = "Failed to load scene '" + data.source + "': ";
  // Everything that can fail in the file is checked before the current scene goes.
  std::vector<Object*> assets = detail::resolveAssets(data, failPrefix);
  std::string name = data.name.empty() ? std::filesystem::path(data.source).stem().string() : data.name;
  SceneManager::NewScene(name);
  detail::buildTree(data, assets, nullptr, false, failPrefix);
}

void LoadScene(const std::string& path) {
  LoadSceneText(detail::readTextFile(path, "scene"), path);
}

}  // namespace korva
