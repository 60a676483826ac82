// The catalogue: base folders, manifest, "AssetRelateData.txt", bundle records and dependency loading.
#include <algorithm>
#include <filesystem>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "host/assets/BundleName.h"
#include "host/assets/CAssetManager.h"
#include "host/assets/CAssetManagerState.h"
#include "host/assets/Text.h"
#include "host/scriptlib/UpdateStaging.h"
#include "host/scriptlib/Utf8.h"

namespace korva::host {

void CAssetManager::Awake() {
  s_state.strPersistentDataPath = Application::persistentDataPath();
  // An update interrupted half-way (the process killed while it unpacked) is finished or dropped before
  // any file of the folder is read, so the game boots whole, old or new.
  if (!s_state.strPersistentDataPath.empty()) {
    try {
      // A failed recovery is logged and start-up goes on, so the manager and its paths are set
      // either way.
      recoverUpdate(s_state.strPersistentDataPath);
    } catch (const std::exception& e) {
      Log::error(e.what());
    }
  }
  // SetGameModule and the loading queue start no routine while this is unset, so Awake has to run
  // before them.
  s_state.m_assetManager = this;
  s_state.strRawPath = Application::platform() == "IPhonePlayer" ? Application::dataPath() + "/Raw"
                                                                 : Application::streamingAssetsPath();
}

// Returns the folder alone, so callers append the name again: "/ui" gives the persistent folder
// when "ui" is a file there, else strRawPath. With the error code, a path that cannot be examined
// counts as absent instead of throwing.
std::string CAssetManager::chooseBase(std::string_view relative) {
  if (!s_state.strPersistentDataPath.empty()) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(s_state.strPersistentDataPath + std::string(relative), ec))
      return s_state.strPersistentDataPath;
  }
  return s_state.strRawPath;
}

// True means only that the catalogue routine was started; the paths are ready when completion
// runs. On false, completion is not called.
bool CAssetManager::SetGameModule(std::function<void()> completion) {
  std::string path = chooseBase("/StreamingAssets") + "/StreamingAssets";
  AssetBundle* bundle = AssetBundle::LoadFromFile(path);
  AssetBundleManifest* manifest = bundle ? objectCast<AssetBundleManifest>(bundle->LoadAsset(
                                               "AssetBundleManifest", AssetBundleManifest::staticType()))
                                         : nullptr;
  if (bundle) bundle->Unload(false);
  if (!manifest) {
    Log::error("Failed to load the bundle manifest '" + path +
               "': " + (bundle ? "it holds no AssetBundleManifest" : "the bundle cannot be opened"));
    return false;
  }
  s_state.gameManifest = manifest;
  // Lists cached from an earlier manifest would otherwise answer for the new one.
  s_state.dependencyCache.clear();
  if (!s_state.m_assetManager) {
    Log::error("Failed to load the catalogue: no CAssetManager component exists to run it");
    return false;
  }
  s_state.m_assetManager->StartCoroutine(LoadAssetRelateData(std::move(completion)));
  return true;
}

// Once the request has ended, completion runs even if it failed or brought no text; without text,
// dictAbName stays as it was.
Routine CAssetManager::LoadAssetRelateData(std::function<void()> completion) {
  std::string address;
  if (!s_state.strPersistentDataPath.empty() &&
      std::filesystem::is_regular_file(s_state.strPersistentDataPath + "/AssetRelateData.txt"))
    address = "file:///" + s_state.strPersistentDataPath + "/AssetRelateData.txt";
  else if (Application::platform() == "Android")
    address = s_state.strRawPath + "/AssetRelateData.txt";
  else
    address = "file:///" + s_state.strRawPath + "/AssetRelateData.txt";

  auto request = WebRequest::Get(address);
  request->setTimeout(1);
  co_await request->SendWebRequest();
  if (request->isNetworkError() || request->isHttpError())
    Log::info(address + "~~HTTP_ERROR:        " + request->error());
  std::string text = request->text();
  request.reset();
  if (!text.empty()) parseCatalogue(text);
  if (completion) completion();
}

// Adds to dictAbName rather than replacing it. Paths are stored as written, while assetKey asks in
// lower case under "assets/", so GetAsset finds only paths written that way.
void CAssetManager::parseCatalogue(std::string_view text) {
  // Lines end at "\n" only; "paths|bundle[|ignored]"; a line without "|" carries no entries.
  // One entry per path: commas plus lines bound their number, and one reserve avoids every rehash.
  size_t paths = std::count(text.begin(), text.end(), ',') + std::count(text.begin(), text.end(), '\n') + 1;
  s_state.dictAbName.reserve(s_state.dictAbName.size() + paths);
  size_t pos = 0, lineNo = 0, crLines = 0, firstCrLine = 0, badLines = 0;
  std::string firstBad;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    size_t bar = line.find('|');
    if (bar == std::string_view::npos) continue;
    std::string_view paths = line.substr(0, bar);
    std::string_view bundle = line.substr(bar + 1);
    // "a.png,b.png|ui|7" gives "ui" for both paths. A carriage return after the second bar goes
    // with the ignored part and is not counted.
    if (size_t second = bundle.find('|'); second != std::string_view::npos) bundle = bundle.substr(0, second);
    if (bundle.ends_with('\r') && crLines++ == 0) firstCrLine = lineNo;
    // A downloaded catalogue names files to open: a name that leaves the base folder ("../x") is refused.
    // A carriage return stays part of the name (said below), as the file format has it.
    std::string_view checked = bundle.ends_with('\r') ? bundle.substr(0, bundle.size() - 1) : bundle;
    // Checked in lower case because GetAssetBundleByName lowers the name before opening the file;
    // the entry keeps its own case.
    if (std::string why = bundleNameProblem(toLower(checked)); !why.empty()) {
      if (badLines++ == 0)
        firstBad = "line " + std::to_string(lineNo) + " names the bundle '" + escapeControlBytes(bundle) +
                   "' (" + why + ")";
      continue;
    }
    size_t p = 0;
    // For "a,,b" p goes 0, 2, 3 and ends at 5, one past size() + 0: "a" and "b" are entered and
    // the empty piece is skipped.
    while (p <= paths.size()) {
      size_t comma = paths.find(',', p);
      if (comma == std::string_view::npos) comma = paths.size();
      if (comma > p) {
        auto [it, fresh] = s_state.dictAbName.try_emplace(std::string(paths.substr(p, comma - p)), bundle);
        // The later line wins: "a.png|one" followed by "a.png|two" leaves "two".
        if (!fresh) it->second = bundle;
      }
      p = comma + 1;
    }
  }
  if (badLines)
    Log::error("Failed to read 'AssetRelateData.txt': " + firstBad + ", which is not a usable bundle name; " +
               std::to_string(badLines) + (badLines == 1 ? " line is" : " lines are") + " left out");
  // The carriage return stays part of the name (no such bundle file exists); say where it came from.
  if (crLines)
    Log::error("Failed to read 'AssetRelateData.txt': the bundle name on line " + std::to_string(firstCrLine) +
               " ends with a carriage return (\\r), which becomes part of the name (" + std::to_string(crLines) +
               " lines end so); write the catalogue with line feeds only");
}

CAssetManager::AssetBundleData* CAssetManager::GetAssetBundleDataByPath(const std::string& path) {
  auto it = s_state.dictAbName.find(path);
  return it == s_state.dictAbName.end() ? nullptr : GetAssetBundleByName(it->second);
}

// Gives the bundle's record, opening the file on first use. A known record is returned even while
// its bundle is closed, so callers reopen it before loading. The pointer survives later insertions
// into the map, but not ClearAllBundle or resetState.
CAssetManager::AssetBundleData* CAssetManager::GetAssetBundleByName(std::string name) {
  name = toLower(name);
  if (auto it = s_state.m_dicAssetBundle.find(name); it != s_state.m_dicAssetBundle.end()) return &it->second;
  // Names also come from the manifest's dependency lists; none may lead outside the base folders.
  if (std::string why = bundleNameProblem(name); !why.empty()) {
    Log::error("Failed to open bundle '" + escapeControlBytes(name) + "': not a usable bundle name (" + why +
               ")");
    return nullptr;
  }
  std::string path = chooseBase("/" + name) + "/" + name;
  AssetBundle* bundle = AssetBundle::LoadFromFile(path);
  if (!bundle) return nullptr;
  // The record is filed under the bundle's own name. If that differed from the name asked for, the
  // lookup above would miss it on every call and try to open the file again.
  if (bundle->name() != name) {
    Log::error("Failed to open bundle '" + path + "': the file holds bundle '" + bundle->name() +
               "', not the bundle '" + name + "' its file name says");
    bundle->Unload(false);
    return nullptr;
  }
  for (const std::string& asset : bundle->GetAllAssetNames()) {
    if (asset.empty() || s_state.dictAbName.count(asset)) continue;
    // Makes assets the catalogue omits reachable by path. emplace leaves an existing lower-case
    // key alone, so the catalogue's choice of bundle wins. The insertion may rehash, so no
    // iterator into dictAbName may be held across a call that opens a bundle.
    s_state.dictAbName.emplace(toLower(asset), bundle->name());
  }
  AssetBundleData& record = s_state.m_dicAssetBundle[bundle->name()];
  record.assetBundle = bundle;
  record.strAssetPath = path;
  return &record;
}

// Uses the path stored at the first open, so the base folder is not chosen again. On failure the
// record stays, closed, and a later call tries again.
bool CAssetManager::reopen(AssetBundleData& record) {
  if (record.assetBundle) return true;
  record.assetBundle = AssetBundle::LoadFromFile(record.strAssetPath);
  return bool(record.assetBundle);
}

std::vector<std::string> CAssetManager::GetDependencies(const std::string& path) {
  return dependenciesOf(path);
}

const std::vector<std::string>& CAssetManager::dependenciesOf(const std::string& path) {
  static const std::vector<std::string> none;
  auto it = s_state.dictAbName.find(path);
  return it == s_state.dictAbName.end() ? none : dependenciesOfBundle(it->second);
}

// The reference points into dependencyCache and stays valid while other lists are added, so
// callers may loop over it as they open bundles. SetGameModule and resetState end its life.
const std::vector<std::string>& CAssetManager::dependenciesOfBundle(const std::string& bundle) {
  static const std::vector<std::string> none;
  // This empty answer is not cached, so a manifest loaded later is still asked.
  if (!s_state.gameManifest) return none;
  // The manifest never changes once loaded, so each bundle's full list is computed once.
  auto cached = s_state.dependencyCache.find(bundle);
  if (cached == s_state.dependencyCache.end())
    cached = s_state.dependencyCache.emplace(bundle, s_state.gameManifest->GetAllDependencies(bundle)).first;
  return cached->second;
}

// Users are a set, not a count: loading "assets/a.png" twice enters it once, and one UnloadAsset
// takes it out.
void CAssetManager::addUser(AssetBundleData& record, const std::string& user) {
  record.listUseBundleName.add(user);
}

void CAssetManager::LoadDependenciesBundle(const std::string& bundle, const std::string& user) {
  AssetBundleData* record = GetAssetBundleByName(bundle);
  if (!record) return;
  reopen(*record);
  // Entered under the same string that UnloadDependenciesBundle later removes: the asset's path at
  // the top level, the parent bundle's name further down.
  addUser(*record, user);
  for (const std::string& dep : dependenciesOf(bundle)) LoadDependenciesBundle(dep, bundle);
}

void CAssetManager::ClearAllBundle() {
  s_state.dictAbName.clear();
  for (auto& [name, record] : s_state.m_dicAssetBundle)
    if (AssetBundle* b = record.assetBundle.get()) b->Unload(false);
  s_state.m_dicAssetBundle.clear();
  // An open still under way holds a pointer to a record just destroyed; the changed number makes
  // its completion handler unload the bundle instead of writing there.
  ++s_state.recordsGeneration;
}

CAssetManager::State CAssetManager::s_state;

CAssetManager::State& CAssetManager::state() {
  return s_state;
}

void CAssetManager::resetState() {
  const uint64_t generation = s_state.recordsGeneration;
  const uint64_t serial = s_state.startSerial;
  // Both counters must outlive this assignment. If startSerial fell back to 0 during a first step
  // of start 1, a routine started next would be 1 again, and startLoading would wrongly take the
  // outer one for the most recent.
  s_state = {};
  s_state.recordsGeneration = generation + 1;
  s_state.startSerial = serial;
}

}  // namespace korva::host
