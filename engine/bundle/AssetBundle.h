#pragma once
// An opened bundle file: lists and loads its assets, and keeps the objects loaded from it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace korva {

class AssetBundle;
class BundleContents;
struct AssetEntry;

// The asynchronous open of a bundle file; parsed on the worker thread, finished on the main thread.
class AssetBundleCreateRequest : public AsyncOperation {
 public:
  struct Job;
  AssetBundleCreateRequest(std::string path, std::shared_ptr<Job> job);
  // The opened bundle once done; nullptr while running or when the open failed.
  AssetBundle* assetBundle() const { return m_bundle.get(); }
  // The path or address the open was asked for.
  const std::string& path() const { return m_path; }
  // Finishes the open once the worker is done (called once a frame).
  void poll() override;

 private:
  std::string m_path;
  std::shared_ptr<Job> m_job;
  Ref<AssetBundle> m_bundle;
};

// The asynchronous load of assets; files are read and decoded on the worker thread, the objects
// are made on the main thread.
class AssetBundleRequest : public AsyncOperation {
 public:
  struct Job;
  AssetBundleRequest(AssetBundle* bundle, std::shared_ptr<Job> job);
  // The first asset loaded, or nullptr (while running, or when nothing matched).
  Object* asset() const;
  // Every asset loaded (sub-assets included), in load order.
  std::vector<Object*> allAssets() const;
  // Makes the objects once the worker is done (called once a frame).
  void poll() override;

 private:
  Ref<AssetBundle> m_bundle;
  std::shared_ptr<Job> m_job;
  std::vector<Ref<Object>> m_assets;
};

class AssetBundle : public Object {
  KORVA_OBJECT(AssetBundle, Object)
 private:
  struct Token {};

 public:
  // Opens a bundle file (a path or a "file://" address); nullptr, with the error logged, when the
  // file can't be read, is damaged, or is already open (or another open bundle has its name).
  static AssetBundle* LoadFromFile(std::string_view path);
  // Opens a bundle file on the worker thread; the request finishes on a later frame.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string_view path);
  // Opens a bundle held in memory (the bytes of a bundle file).
  static AssetBundle* LoadFromMemory(std::vector<uint8_t> bytes);
  // Every open bundle, in the order they were opened.
  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  // Unloads every open bundle.
  static void UnloadAllAssetBundles(bool unloadAllObjects);
  // Loads an asset by full path from whichever open bundle holds it (bundles searched in open order).
  static Object* LoadFromLoadedBundles(std::string_view path, const TypeInfo* type = nullptr);

  AssetBundle(Token, std::shared_ptr<const BundleContents> contents, std::string path, std::string fileKey);
  ~AssetBundle() override;

  // The bundle's own name (name() holds it too).
  const std::string& bundleName() const { return name(); }
  // The file it was opened from ("" for a bundle opened from memory).
  const std::string& path() const { return m_path; }
  // The bundle names the file lists as its dependencies.
  std::vector<std::string> dependencies() const;

  // Full paths of every asset, lowercase, in stored order.
  std::vector<std::string> GetAllAssetNames() const;
  // True when an asset of this full path or file name is stored (any letter case).
  bool Contains(std::string_view name) const;
  // Loads an asset by full path (any letter case) or by file name with or without its extension,
  // of a type (nullptr or Object for any). A sprite asked of a texture gives its first sprite.
  // Repeated loads give the same object while it lives. nullptr when nothing matches.
  Object* LoadAsset(std::string_view name, const TypeInfo* type = nullptr);
  // LoadAsset of the type T.
  template <class T>
  T* LoadAsset(std::string_view name) {
    return static_cast<T*>(LoadAsset(name, T::staticType()));
  }
  // Loads an asset and its sub-assets (every sprite of an atlas), filtered by type.
  std::vector<Object*> LoadAssetWithSubAssets(std::string_view name, const TypeInfo* type = nullptr);
  // Loads every asset and sub-asset of the type (nullptr for all).
  std::vector<Object*> LoadAllAssets(const TypeInfo* type = nullptr);
  // The asynchronous forms of the three loads above.
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, const TypeInfo* type = nullptr);
  std::shared_ptr<AssetBundleRequest> LoadAssetWithSubAssetsAsync(std::string_view name,
                                                                  const TypeInfo* type = nullptr);
  std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(const TypeInfo* type = nullptr);
  // Closes the bundle (this object is destroyed); with true, every object loaded from it is
  // destroyed as well, with false they stay alive.
  void Unload(bool unloadAllLoadedObjects);

 protected:
  void onDestroyObject() override;

 private:
  friend class AssetBundleRequest;
  friend class AssetBundleCreateRequest;
  struct Cache;
  struct Decoded;
  enum class Select { One, WithSubAssets, All };

  static AssetBundle* adopt(std::shared_ptr<const BundleContents> contents, const std::string& shownPath,
                            const std::string& filePath, const std::string& fileKey);
  int pick(std::string_view name, const TypeInfo* type) const;
  bool offers(int index, const TypeInfo* type) const;
  std::vector<int> select(Select mode, std::string_view name, const TypeInfo* type) const;
  std::vector<Object*> produce(Select mode, const std::vector<int>& entries, const TypeInfo* type,
                               std::vector<Decoded>* decoded);
  Object* loadMain(int index, Decoded* decoded);
  Object* loadSprite(int index, size_t sprite, Decoded* decoded);
  Object* make(int index, Decoded& decoded);
  static void prepare(const BundleContents& contents, int index, bool decode, Decoded& out);
  std::shared_ptr<AssetBundleRequest> startLoad(Select mode, std::string_view name, const TypeInfo* type);
  void fail(int index, const std::string& why) const;

  std::shared_ptr<const BundleContents> m_contents;
  std::string m_path;
  std::string m_fileKey;
  std::unique_ptr<Cache> m_cache;
};

}  // namespace korva
