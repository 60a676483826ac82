#pragma once
// The asset manager's state, one struct: the fields the manager's description names keep their names,
// our own bookkeeping follows. Included by the manager's files and by tests that inspect it.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/Sprite.h"
#include "host/assets/CAssetManager.h"

namespace korva::host {

struct CAssetManager::State {
  Ref<CAssetManager> m_assetManager;
  std::unordered_map<std::string, std::string> dictAbName;  // asset path -> bundle name
  std::unordered_map<std::string, AssetBundleData> m_dicAssetBundle;
  std::unordered_map<std::string, SpriteMap> m_dicSpriteAtlas;  // atlas path -> its sprites by name
  std::deque<LoadTaskData> m_listLoadData;
  Ref<AssetBundleManifest> gameManifest;
  RoutineHandle m_coroutine;
  bool m_bIsLoading = false;
  std::string strPersistentDataPath;
  std::string strRawPath;

  // Raised whenever records are dropped, so routines holding a record across frames notice; survives
  // resets for the same reason.
  uint64_t recordsGeneration = 0;
  uint64_t startSerial = 0;
  // Each bundle's full dependency list from the manifest, computed once.
  std::unordered_map<std::string, std::vector<std::string>> dependencyCache;
  // The paths and sprites whose miss was logged: each is said once (every time in a debug run).
  std::unordered_set<std::string> missesLogged;
};

}  // namespace korva::host
