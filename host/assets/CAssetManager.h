#pragma once
// The asset manager: catalogue of asset paths to bundles, bundle records with their user lists, asset
// access and unloading, the asynchronous loading queue and the script reader. All state is one static
// struct (CAssetManagerState.h); the component on "GameMain" hosts the engine routines.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "host/assets/UserList.h"

namespace korva {
class Sprite;
}

namespace korva::host {

class CAssetManager : public Behaviour {
  KORVA_OBJECT(CAssetManager, Behaviour)
 public:
  // One record per bundle opened at least once.
  struct AssetBundleData {
    Ref<AssetBundle> assetBundle;  // absent before the first open and after an unload
    std::string strAssetPath;      // full file path, fixed when the record is made
    UserList listUseBundleName;    // distinct asset paths holding the bundle open
    // The asynchronous open of the file while one runs: nothing else may open the file meanwhile.
    std::shared_ptr<AssetBundleCreateRequest> opening;
  };

  // What an asynchronous request hands over: the loaded asset, or nullptr.
  using AssetCallback = std::function<void(Object*)>;

  // A queued asynchronous request.
  struct LoadTaskData {
    std::string url;  // asset path without "assets/", any case
    AssetCallback func;
    bool bSprite = false;       // load as a sprite rather than as an object of any type
    std::string strSpriteName;  // with bSprite: the sprite of that name among the bundle's sprites
    bool bNamedSprite = false;  // strSpriteName applies
  };

  // Creation step: records the base folders and the component that hosts routines.
  void Awake() override;

  // Loads the manifest now and the catalogue over the next frames, then runs `completion`.
  // Returns false (and runs nothing) when the manifest cannot be read.
  static bool SetGameModule(std::function<void()> completion);
  // The bytes of a script file, read from its bundle; nothing when it is not there.
  static std::optional<std::string> GetLuaScript(std::string_view fileName);
  // A path that names nothing in the catalogue is logged as a warning once per path, with the closest
  // path; in a debug run (on) at every lookup. Results stay as they are.
  static void setDebugHints(bool on);
  // Why GetLuaScript finds no script of the name: the catalogue key it tried and what stands there.
  static std::string DescribeMissingScript(std::string_view fileName);
  // Logs the warning for an asset path given to `operation` that names nothing in the catalogue.
  static void hintAssetPath(std::string_view operation, std::string_view url);
  // The same for a lookup that already missed: warns unless the catalogue has the path after all.
  static void warnMissingPath(std::string_view operation, std::string_view url);
  // Forgets the catalogue and every record, closing open bundles but keeping loaded objects.
  static void ClearAllBundle();

  // The asset at a path ("assets/" and lower case added) of any type, opening its bundle and the bundles
  // it depends on and entering the path as their user; nullptr when there is none.
  static Object* GetAsset(std::string_view strAssetUrl);
  // The same, for an asset of a type (a texture's path asked as a sprite gives its first sprite).
  static Object* GetAsset(std::string_view strAssetUrl, const TypeInfo* type);
  // A sprite: the picture's own sprite, or with an atlas path the sprite named strAssetUrl exactly among
  // every sprite of the atlas's bundle (cached per atlas). Enters no user and opens no dependency.
  static Sprite* GetAssetSprite(std::string_view strAssetUrl, std::string_view strAssetAtlas);
  // Releases the path's hold on its bundle; the last user closes it (destroying what was loaded from it)
  // and releases the path's dependency bundles.
  static void UnloadAsset(std::string_view strAssetUrl);

  // Loads an asset in the background; the callback gets it (or nullptr) on a later frame, or at once when
  // the path is unknown. Requests run one at a time, in order.
  static void LoadResAsync(std::string_view url, AssetCallback callback);
  // Loads a sprite in the background: with an atlas path, the sprite named strAssetUrl among the atlas
  // bundle's sprites; without, the picture's own sprite.
  static void GetAssetSpriteAsync(std::string_view strAssetUrl, std::string_view strAssetAtlas,
                                  AssetCallback callback);
  // Drops the queued requests without their callbacks and stops the current loading routine.
  static void ClearAsyncLoadingTask();
  // Stops the most recently started loading routine.
  static void StopCurAsyncLoading();
  // The request routine for an asset of type T (Sprite, or Object for any type).
  template <class T>
  static Routine GetAssetAsync(std::string strAssetUrl, AssetCallback callback) {
    return requestRoutine(T::staticType(), std::move(strAssetUrl), {}, false, std::move(callback));
  }

  // The record of the bundle that holds a catalogue key; nullptr when the catalogue lacks it.
  static AssetBundleData* GetAssetBundleDataByPath(const std::string& path);
  // The record of a bundle, made (and the bundle opened, its asset names learned) on first request.
  static AssetBundleData* GetAssetBundleByName(std::string name);
  // Every bundle that the bundle holding a catalogue key depends on, in manifest order.
  static std::vector<std::string> GetDependencies(const std::string& path);
  // Opens a bundle if needed and enters `user` into its user list.
  static void LoadDependenciesBundle(const std::string& bundle, const std::string& user);
  // Takes `user` out of a bundle's user list, closing the bundle when the list becomes empty.
  static void UnloadDependenciesBundle(const std::string& bundle, const std::string& user);

  // Adds the entries of a catalogue text ("path,path|bundle" lines) to the catalogue.
  static void parseCatalogue(std::string_view text);
  // The base folder that holds `relative` (e.g. "/StreamingAssets") by the persistent-first rule.
  static std::string chooseBase(std::string_view relative);
  // Catalogue key and in-bundle asset name of a script file name, as GetLuaScript forms them.
  struct ScriptName {
    std::string key;
    std::string assetName;
  };
  static ScriptName scriptName(std::string_view fileName);

  // Drops all state (tests, engine reset).
  static void resetState();
  // Everything the manager holds, in one struct (defined in CAssetManagerState.h, for tests and
  // benchmarks that inspect it).
  struct State;
  static State& state();

 private:
  using SpriteMap = std::unordered_map<std::string, Ref<Sprite>>;

  static Routine LoadAssetRelateData(std::function<void()> completion);
  static bool reopen(AssetBundleData& record);
  static void addUser(AssetBundleData& record, const std::string& user);
  // GetDependencies without a copy: the manifest's lists are kept per bundle name.
  static const std::vector<std::string>& dependenciesOf(const std::string& path);
  static const std::vector<std::string>& dependenciesOfBundle(const std::string& bundle);
  static std::string assetKey(std::string_view url);
  static Object* loadAsset(std::string_view strAssetUrl, const TypeInfo* type);
  static SpriteMap makeSpriteMap(const std::vector<Object*>& sprites);
  // Warns (once per atlas and name) that an atlas has no sprite of the name, with the closest one.
  static void warnMissingSprite(std::string_view atlas, const std::string& name, const SpriteMap& map);

  static void LoadResAsync(std::string url, AssetCallback callback, bool bSprite, std::string spriteName,
                           bool namedSprite);
  static void CheckAsyncLoad();
  static Routine requestRoutine(const TypeInfo* type, std::string url, std::string spriteName,
                                bool namedSprite, AssetCallback callback);
  static Routine LoadAsyncDependenciesBundle(std::string bundle, std::string user);
  static Routine LoadFromFileAsync(AssetBundleData* record);
  // Starts the asynchronous open of a record's file, or gives the one already running.
  static std::shared_ptr<AssetBundleCreateRequest> openAsync(AssetBundleData& record);
  // Starts a loading routine on the component; it becomes m_coroutine unless its first step started
  // a later one.
  static RoutineHandle startLoading(Routine routine);

  static State s_state;
};

}  // namespace korva::host
