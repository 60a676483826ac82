// The asynchronous loading queue: one request at a time, each an engine routine on the CAssetManager
// component that opens dependencies frame by frame, reopens a closed bundle in the background and loads
// the asset off the main thread.
#include "engine/assets/Sprite.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/core/Log.h"
#include "host/Messages.h"
#include "host/assets/CAssetManager.h"
#include "host/assets/CAssetManagerState.h"

namespace korva::host {

RoutineHandle CAssetManager::startLoading(Routine routine) {
  const uint64_t serial = ++s_state.startSerial;
  RoutineHandle handle = s_state.m_assetManager->StartCoroutine(std::move(routine));
  // A first step that started another loading routine leaves that one as the most recent.
  if (s_state.startSerial == serial) s_state.m_coroutine = handle;
  return handle;
}

void CAssetManager::LoadResAsync(std::string_view url, AssetCallback callback) {
  hintAssetPath("LoadResAsync", url);
  LoadResAsync(std::string(url), std::move(callback), false, {}, false);
}

void CAssetManager::GetAssetSpriteAsync(std::string_view strAssetUrl, std::string_view strAssetAtlas,
                                        AssetCallback callback) {
  hintAssetPath("GetAssetSpriteAsync", strAssetAtlas.empty() ? strAssetUrl : strAssetAtlas);
  if (strAssetAtlas.empty())
    LoadResAsync(std::string(strAssetUrl), std::move(callback), true, {}, false);
  else
    LoadResAsync(std::string(strAssetAtlas), std::move(callback), true, std::string(strAssetUrl), true);
}

void CAssetManager::LoadResAsync(std::string url, AssetCallback callback, bool bSprite,
                                 std::string spriteName, bool namedSprite) {
  if (s_state.m_bIsLoading) {
    s_state.m_listLoadData.push_back(
        {std::move(url), std::move(callback), bSprite, std::move(spriteName), namedSprite});
    return;
  }
  if (!s_state.m_assetManager) {
    Log::error(msg::format(msg::kAsyncNoManager, {url}));
    if (callback) callback(nullptr);
    return;
  }
  const TypeInfo* type = bSprite ? Sprite::staticType() : Object::staticType();
  startLoading(requestRoutine(type, std::move(url), std::move(spriteName), namedSprite, std::move(callback)));
}

void CAssetManager::CheckAsyncLoad() {
  if (s_state.m_listLoadData.empty() || !s_state.m_assetManager) return;
  LoadTaskData task = std::move(s_state.m_listLoadData.front());
  s_state.m_listLoadData.pop_front();
  const TypeInfo* type = task.bSprite ? Sprite::staticType() : Object::staticType();
  startLoading(requestRoutine(type, std::move(task.url), std::move(task.strSpriteName), task.bNamedSprite,
                              std::move(task.func)));
}

void CAssetManager::ClearAsyncLoadingTask() {
  s_state.m_bIsLoading = false;
  StopCurAsyncLoading();
  s_state.m_listLoadData.clear();
}

void CAssetManager::StopCurAsyncLoading() {
  if (s_state.m_coroutine) RoutineScheduler::stop(s_state.m_coroutine);
}

namespace {
// Delivers a request's result, then starts the next queued request even when the callback fails, so
// that one script error does not stall the queue; the error still ends the routine and is logged.
template <class Next>
void deliver(const CAssetManager::AssetCallback& callback, Object* asset, Next next) {
  try {
    if (callback) callback(asset);
  } catch (...) {
    next();
    throw;
  }
  next();
}
}  // namespace

Routine CAssetManager::requestRoutine(const TypeInfo* type, std::string url, std::string spriteName,
                                      bool namedSprite, AssetCallback callback) {
  s_state.m_bIsLoading = true;
  const std::string key = assetKey(url);
  AssetBundleData* record = GetAssetBundleDataByPath(key);
  uint64_t generation = s_state.recordsGeneration;
  // After ClearAllBundle the record is gone; the path is looked up again (and then usually unknown).
  auto current = [&]() -> AssetBundleData* {
    if (generation != s_state.recordsGeneration) {
      record = GetAssetBundleDataByPath(key);
      generation = s_state.recordsGeneration;
    }
    return record;
  };
  auto finish = [&](Object* asset) {
    s_state.m_bIsLoading = false;
    deliver(callback, asset, [] { CheckAsyncLoad(); });
  };
  if (!record) {
    finish(nullptr);
    co_return;
  }
  // One dependency per frame; the request does not wait for their routines.
  const std::vector<std::string> deps = dependenciesOf(key);
  for (const std::string& dep : deps) {
    startLoading(LoadAsyncDependenciesBundle(dep, key));
    co_await Wait::nextFrame();
  }
  if (!current()) {
    finish(nullptr);
    co_return;
  }
  if (!record->assetBundle) {
    co_await openAsync(*record);
    // A failed open leaves the bundle absent: the callback gets nothing and the queue moves on.
    if (!current() || !record->assetBundle) {
      finish(nullptr);
      co_return;
    }
  }
  addUser(*record, key);
  AssetBundle* bundle = record->assetBundle.get();
  Object* asset = nullptr;
  if (!namedSprite) {
    auto load = bundle->LoadAssetAsync(key, type);
    co_await load;
    asset = load->asset();
  } else {
    // The named sprite among every sprite of the atlas's bundle, through the same cache as GetAssetSprite.
    auto cached = s_state.m_dicSpriteAtlas.find(key);
    bool usable = cached != s_state.m_dicSpriteAtlas.end();
    if (usable) {
      auto it = cached->second.find(spriteName);
      usable = it == cached->second.end() || it->second;
    }
    if (!usable) {
      auto load = bundle->LoadAllAssetsAsync(Sprite::staticType());
      co_await load;
      s_state.m_dicSpriteAtlas[key] = makeSpriteMap(load->allAssets());
    }
    const SpriteMap& map = s_state.m_dicSpriteAtlas[key];
    auto it = map.find(spriteName);
    asset = it == map.end() ? nullptr : it->second.get();
  }
  finish(asset);
}

Routine CAssetManager::LoadAsyncDependenciesBundle(std::string bundle, std::string user) {
  AssetBundleData* record = GetAssetBundleByName(bundle);
  if (!record) co_return;
  if (!record->assetBundle) startLoading(LoadFromFileAsync(record));
  addUser(*record, user);
  const std::vector<std::string> deps = dependenciesOf(bundle);
  for (const std::string& dep : deps) startLoading(LoadAsyncDependenciesBundle(dep, bundle));
}

Routine CAssetManager::LoadFromFileAsync(AssetBundleData* record) {
  co_await openAsync(*record);
}

std::shared_ptr<AssetBundleCreateRequest> CAssetManager::openAsync(AssetBundleData& record) {
  if (record.opening && !record.opening->isDone()) return record.opening;
  auto request = AssetBundle::LoadFromFileAsync(record.strAssetPath);
  record.opening = request;
  // Stored when the open completes, whether or not a routine still waits for it: a stopped routine
  // must not leave an open bundle that no record holds (it could never be opened again).
  request->onCompleted([rec = &record, generation = s_state.recordsGeneration](AsyncOperation& op) {
    AssetBundle* opened = static_cast<AssetBundleCreateRequest&>(op).assetBundle();
    if (generation != s_state.recordsGeneration) {
      if (opened) opened->Unload(false);
      return;
    }
    rec->opening.reset();
    if (!rec->assetBundle) rec->assetBundle = opened;
  });
  return request;
}

}  // namespace korva::host
