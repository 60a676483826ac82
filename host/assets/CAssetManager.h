#pragma once
// The asset manager: catalogue of asset paths to bundles, bundle records with their user lists, and the
// script reader. All state is static; the component on "GameMain" hosts the engine routines.
#include <functional>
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

namespace korva::host {

class CAssetManager : public Behaviour {
  KORVA_OBJECT(CAssetManager, Behaviour)
 public:
  // One record per bundle opened at least once.
  struct AssetBundleData {
    Ref<AssetBundle> assetBundle;                // absent before the first open and after an unload
    std::string strAssetPath;                    // full file path, fixed when the record is made
    std::vector<std::string> listUseBundleName;  // distinct asset paths holding the bundle open
  };

  // Creation step: records the base folders and the component that hosts routines.
  void Awake() override;

  // Loads the manifest now and the catalogue over the next frames, then runs `completion`.
  // Returns false (and runs nothing) when the manifest cannot be read.
  static bool SetGameModule(std::function<void()> completion);
  // The bytes of a script file, read from its bundle; nothing when it is not there.
  static std::optional<std::string> GetLuaScript(std::string_view fileName);
  // Forgets the catalogue and every record, closing open bundles but keeping loaded objects.
  static void ClearAllBundle();

  static AssetBundleData* GetAssetBundleDataByPath(const std::string& path);
  static AssetBundleData* GetAssetBundleByName(std::string name);
  static std::vector<std::string> GetDependencies(const std::string& path);
  static void LoadDependenciesBundle(const std::string& bundle, const std::string& user);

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

  static const std::unordered_map<std::string, std::string>& catalogue() { return dictAbName; }
  static const std::unordered_map<std::string, AssetBundleData>& records() { return m_dicAssetBundle; }
  static CAssetManager* instance() { return m_assetManager.get(); }
  // Drops all static state (tests, engine reset).
  static void resetState();

 private:
  static Routine LoadAssetRelateData(std::function<void()> completion);
  static bool reopen(AssetBundleData& record);

  static inline Ref<CAssetManager> m_assetManager;
  static inline std::unordered_map<std::string, std::string> dictAbName;
  static inline std::unordered_map<std::string, AssetBundleData> m_dicAssetBundle;
  static inline Ref<AssetBundleManifest> gameManifest;
  static inline std::string strPersistentDataPath;
  static inline std::string strRawPath;
};

}  // namespace korva::host
