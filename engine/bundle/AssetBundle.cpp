/*
 * Opens bundle files and turns their stored entries into engine objects, either at once or split
 * between a worker thread and the main thread. A load has three stages: select picks entry indices
 * by name and type, prepare reads and perhaps decodes bytes, and produce makes or reuses the
 * objects. Synchronous calls run them in a row; asynchronous ones run select at the call, prepare
 * on the worker and produce in poll, once the job's done flag is set. Open bundles and opens in
 * flight share one slot list, which keeps a file or a bundle name from being open twice. A
 * per-bundle cache, indexed like the stored entries, makes repeated loads give the same object
 * while it lives.
 */
#include "engine/bundle/AssetBundle.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "engine/assets/AssetDecoders.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/MaterialFile.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/AssetWorker.h"
#include "engine/bundle/BundleReader.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/net/FileUrl.h"

namespace korva {

// What the worker thread prepares for one entry: its stored bytes and, for pictures and sounds,
// the decoded pixels or samples.
struct AssetBundle::Decoded {
  // Set by prepare even when the read fails. loadMain takes false to mean nobody prepared this
  // entry and does so itself, so a failed read is reported rather than tried twice.
  bool read = false;
  bool ok = false;
  std::string error;
  // Emptied after a successful decode on the worker, so make checks hasImage or hasAudio before it
  // falls back to decoding these.
  std::vector<uint8_t> bytes;
  bool hasImage = false;
  ImageData image;
  bool hasAudio = false;
  AudioData audio;
  bool streamedAudio = false;  // an Ogg Vorbis sound: played from the bundle file, never decoded whole
};

struct AssetBundle::Cache {
  struct Entry {
    Ref<Object> main;
    // By sprite index; stays empty until loadSprite first sizes it, and a sprite not loaded yet is
    // null.
    std::vector<Ref<Sprite>> sprites;
    bool busy = false;  // being made (a decoder that loads its own asset finds nothing)
  };
  std::vector<Entry> entries;
};

struct AssetBundleCreateRequest::Job {
  // The worker writes contents and error first, then stores this with release order. poll reads
  // them only after an acquire load sees true, so those fields need no lock.
  std::atomic<bool> done{false};
  std::shared_ptr<const BundleContents> contents;
  std::string error;
  std::string filePath;
  std::string fileKey;
};

struct AssetBundleRequest::Job {
  std::atomic<bool> done{false};
  AssetBundle::Select mode = AssetBundle::Select::One;
  const TypeInfo* type = nullptr;
  // Indices fixed by select when the load was asked for; decoded[k] belongs to entries[k].
  std::vector<int> entries;
  std::vector<AssetBundle::Decoded> decoded;  // one per entry, written by the worker before `done`
};

namespace {
// Open bundle files, and files being opened asynchronously. Main thread only.
struct Slot {
  std::string fileKey;
  Ref<AssetBundle> bundle;
  // Weak, so the list doesn't keep a request alive. An open in flight has only this set, an
  // adopted bundle only the field above.
  std::weak_ptr<AsyncOperation> pending;
  bool active() const { return bundle || !pending.expired(); }
};
std::vector<Slot>& slots() {
  static std::vector<Slot> s;
  return s;
}
void purge() {
  std::erase_if(slots(), [](const Slot& s) { return !s.active(); });
}

// Gives different spellings of one path the same key, so a second open of the file is noticed.
// With /app as the working directory and no links, "data/./ui.kb" and "/app/data/ui.kb" both
// become "/app/data/ui.kb". If the path can't be resolved on disk, it is made absolute and tidied
// as text only, without following links.
std::string fileKeyOf(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::weakly_canonical(file, ec);
  if (ec) p = fs::absolute(file, ec).lexically_normal();
  return p.string();
}

// An open still in flight counts too, so two asynchronous opens of one file can't both go ahead.
bool fileIsOpen(const std::string& key) {
  purge();
  for (const Slot& s : slots())
    if (s.fileKey == key && s.active()) return true;
  return false;
}

// Cuts at the last dot only: "ui/star.big.png" gives "star.big". A leading dot is part of the
// name, so "cfg/.hidden" gives ".hidden" and not an empty string.
std::string stemOf(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

// The type make builds for a kind without a registered decoder. Keep the two chains in step:
// selection by type trusts this answer before anything is loaded.
const TypeInfo* builtinType(std::string_view kind) {
  if (kind == AssetKind::Texture) return Texture2D::staticType();
  if (kind == AssetKind::Audio) return AudioClip::staticType();
  if (kind == AssetKind::Material) return Material::staticType();
  if (kind == AssetKind::Font) return Font::staticType();
  if (kind == AssetKind::Manifest) return AssetBundleManifest::staticType();
  return TextAsset::staticType();  // text, prefab without a decoder, and kinds this build does not know
}

const TypeInfo* mainType(const AssetEntry& e) {
  if (const TypeInfo* t = AssetDecoders::typeOf(e.kind)) return t;
  return builtinType(e.kind);
}

// Sprites listed on an entry count only if its main object is a texture, because loadSprite cuts
// them from it.
bool hasSprites(const AssetEntry& e) {
  return !e.sprites.empty() && mainType(e)->isA(Texture2D::staticType());
}

bool wants(const TypeInfo* made, const TypeInfo* asked) {
  return !asked || asked == Object::staticType() || made->isA(asked);
}

// An entry's stored file as the bytes a streamed sound decodes from; keeps the bundle's contents alive.
class EntryAudioSource : public ByteSource {
 public:
  // A streamed clip may outlive its bundle: after Unload(false) the bundle drops its own pointer,
  // and this one keeps the clip readable.
  EntryAudioSource(std::shared_ptr<const BundleContents> contents, int index)
      : m_contents(std::move(contents)), m_index(index) {}
  uint64_t size() const override { return m_contents->entry(m_index).size; }
  bool read(uint64_t offset, void* dst, size_t n) const override {
    return m_contents->readRange(m_index, offset, dst, n);
  }

 private:
  std::shared_ptr<const BundleContents> m_contents;
  int m_index;
};

// Reads just four bytes, so a long sound isn't loaded to learn its format. A failed read counts as
// not Ogg, and prepare goes on to read the whole entry.
bool isOggEntry(const BundleContents& contents, int index) {
  uint8_t head[4];
  return contents.readRange(index, 0, head, sizeof head) && looksLikeOgg(head);
}

// A kind with a registered decoder is read on the worker but not decoded there, because make must
// hand the stored bytes to that decoder.
bool decodesOffThread(std::string_view kind) {
  return (kind == AssetKind::Texture || kind == AssetKind::Audio) && !AssetDecoders::find(kind);
}
}  // namespace

// Reads an entry's bytes and decodes pictures and sounds; touches no engine object (worker-safe).
void AssetBundle::prepare(const BundleContents& contents, int index, bool decode, Decoded& out) {
  out.read = true;
  // A streamed sound leaves bytes empty, since make opens a source over the bundle's contents
  // instead. A registered audio decoder turns this path off, as it expects the bytes.
  if (contents.entry(index).kind == AssetKind::Audio && !AssetDecoders::find(AssetKind::Audio) &&
      isOggEntry(contents, index)) {
    out.ok = out.streamedAudio = true;
    return;
  }
  out.ok = contents.readData(index, out.bytes, out.error);
  // Pass decode as true only for textures and sounds without a registered decoder: the bytes are
  // dropped at the end of this function, and other kinds are made from them. startLoad ensures
  // this with decodesOffThread; loadMain passes false and leaves decoding to make.
  if (!out.ok || !decode) return;
  const AssetEntry& e = contents.entry(index);
  if (e.kind == AssetKind::Texture) {
    out.ok = decodeImage(out.bytes, out.image, out.error);
    out.hasImage = out.ok;
  } else if (e.kind == AssetKind::Audio) {
    out.ok = decodeAudio(out.bytes, out.audio, out.error);
    out.hasAudio = out.ok;
  }
  // Free the file's bytes here, on the worker, rather than later on the main thread.
  if (out.ok) std::vector<uint8_t>().swap(out.bytes);
}

AssetBundle::AssetBundle(Token, std::shared_ptr<const BundleContents> contents, std::string path,
                         std::string fileKey)
    : m_contents(std::move(contents)),
      m_path(std::move(path)),
      m_fileKey(std::move(fileKey)),
      m_cache(std::make_unique<Cache>()) {
  // Sized once, so an entry's index in the contents is also its index in the cache.
  m_cache->entries.resize(size_t(m_contents->count()));
}

// Defined here because the unique_ptr to Cache needs the complete type, which the header only
// declares.
AssetBundle::~AssetBundle() = default;

AssetBundle* AssetBundle::adopt(std::shared_ptr<const BundleContents> contents, const std::string& shownPath,
                                const std::string& filePath, const std::string& fileKey) {
  purge();
  // Still valid after contents is moved below, as the new bundle then holds the same contents.
  const std::string& name = contents->table().name;
  // The file key can't catch a copy under another file name or one opened from memory, so the
  // stored names are compared as well.
  for (const Slot& s : slots())
    if (s.bundle && s.bundle->name() == name) {
      std::string from = s.bundle->path().empty() ? "" : " from '" + s.bundle->path() + "'";
      Log::error("Failed to open bundle '" + shownPath + "': a bundle named '" + name + "' is already open" +
                 from);
      return nullptr;
    }
  auto* b = ObjectStore::create<AssetBundle>(Token{}, std::move(contents), filePath, fileKey);
  b->setName(name);
  // Appending keeps the list in open order, which LoadFromLoadedBundles searches in. An
  // asynchronous open takes its place when it finishes, not when it was asked for.
  slots().push_back({fileKey, b, {}});
  return b;
}

AssetBundle* AssetBundle::LoadFromFile(std::string_view address) {
  std::string shown(address);
  std::string file = fileUrlToPath(address);
  std::string key = fileKeyOf(file);
  // This also refuses a file that LoadFromFileAsync is still opening; the call doesn't wait for
  // that request.
  if (fileIsOpen(key)) {
    Log::error("Failed to open bundle '" + shown + "': the file is already open as a bundle");
    return nullptr;
  }
  std::string error;
  auto source = openFileSource(file, error);
  std::shared_ptr<const BundleContents> contents;
  if (source) contents = BundleContents::open(std::move(source), error);
  if (!contents) {
    Log::error("Failed to open bundle '" + shown + "': " + error);
    return nullptr;
  }
  return adopt(std::move(contents), shown, file, key);
}

AssetBundleCreateRequest::AssetBundleCreateRequest(std::string path, std::shared_ptr<Job> job)
    : m_path(std::move(path)), m_job(std::move(job)) {}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string_view address) {
  auto job = std::make_shared<AssetBundleCreateRequest::Job>();
  job->filePath = fileUrlToPath(address);
  job->fileKey = fileKeyOf(job->filePath);
  auto request = std::make_shared<AssetBundleCreateRequest>(std::string(address), job);
  RoutineScheduler::track(request);
  // The refusal still goes through the request: poll logs the error and completes it with a null
  // bundle.
  if (fileIsOpen(job->fileKey)) {
    job->error = "the file is already open as a bundle";
    job->done = true;
    return request;
  }
  // Claim the file before the worker starts, so that a second open made meanwhile is refused.
  slots().push_back({job->fileKey, {}, request});
  // The worker holds the job and not the request, so it has somewhere to write even if the caller
  // lets go of the request.
  AssetWorker::post([job] {
    auto source = openFileSource(job->filePath, job->error);
    if (source) job->contents = BundleContents::open(std::move(source), job->error);
    job->done.store(true, std::memory_order_release);
  });
  return request;
}

void AssetBundleCreateRequest::poll() {
  if (isDone() || !m_job->done.load(std::memory_order_acquire)) return;
  // Drop the claim whether or not the open worked. Otherwise the file would count as open for as
  // long as someone holds this request, even after a failure or an Unload. adopt adds a slot for
  // the bundle itself.
  std::erase_if(slots(), [this](const Slot& s) { return s.pending.lock().get() == this; });
  if (m_job->contents)
    m_bundle = AssetBundle::adopt(std::move(m_job->contents), m_path, m_job->filePath, m_job->fileKey);
  else
    Log::error("Failed to open bundle '" + m_path + "': " + m_job->error);
  complete();
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes) {
  std::string error;
  auto contents = BundleContents::open(memorySource(std::move(bytes)), error);
  if (!contents) {
    Log::error("Failed to open bundle '<memory>': " + error);
    return nullptr;
  }
  // There is no file to compare, so the name check in adopt is what refuses a second copy.
  return adopt(std::move(contents), "<memory>", "", "");
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  purge();
  std::vector<AssetBundle*> out;
  for (const Slot& s : slots())
    if (AssetBundle* b = s.bundle.get()) out.push_back(b);
  return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // Loops over a returned copy of the list, because each Unload erases a slot from the real one.
  for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

Object* AssetBundle::LoadFromLoadedBundles(std::string_view path, const TypeInfo* type) {
  // The findPath test leaves out bundles that would match by file name alone. If a matching bundle
  // can't give the type or fails to load the asset, the search goes on to the next.
  for (AssetBundle* b : GetAllLoadedAssetBundles())
    if (b->m_contents && b->m_contents->findPath(path) >= 0)
      if (Object* o = b->LoadAsset(path, type)) return o;
  return nullptr;
}

std::vector<std::string> AssetBundle::dependencies() const {
  // Destroying the bundle resets m_contents, so this and the other queries answer with an empty
  // result instead of reading through null.
  return m_contents ? m_contents->table().dependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  if (!m_contents) return out;
  out.reserve(size_t(m_contents->count()));
  for (const AssetEntry& e : m_contents->table().assets) out.push_back(e.path);
  return out;
}

bool AssetBundle::Contains(std::string_view name) const {
  return m_contents && (m_contents->findPath(name) >= 0 || !m_contents->findFileName(name).empty());
}

// Decided from the entry's table data, so filtering by type loads nothing. A texture with sprites
// offers both types. Callers must have checked m_contents.
bool AssetBundle::offers(int index, const TypeInfo* type) const {
  const AssetEntry& e = m_contents->entry(index);
  return wants(mainType(e), type) || (hasSprites(e) && wants(Sprite::staticType(), type));
}

// An exact path wins, but only if its type fits; then the first fitting file name is taken. With a
// texture "ui/star.png" and a text "ui/star.txt" stored, asking for "star" as a TextAsset skips
// the texture and gives the text.
int AssetBundle::pick(std::string_view name, const TypeInfo* type) const {
  int i = m_contents->findPath(name);
  if (i >= 0 && offers(i, type)) return i;
  for (int j : m_contents->findFileName(name))
    if (offers(j, type)) return j;
  return -1;
}

// One and WithSubAssets give at most one index, and produce later tells them apart. All gives the
// fitting entries in stored order.
std::vector<int> AssetBundle::select(Select mode, std::string_view name, const TypeInfo* type) const {
  std::vector<int> out;
  if (!m_contents) return out;
  if (mode == Select::All) {
    for (int i = 0; i < m_contents->count(); ++i)
      if (offers(i, type)) out.push_back(i);
  } else if (int i = pick(name, type); i >= 0) {
    out.push_back(i);
  }
  return out;
}

void AssetBundle::fail(int index, const std::string& why) const {
  Log::error("Failed to load asset '" + m_contents->entry(index).path + "' from bundle '" + name() +
             "': " + why);
}

// Expects d to have been through prepare. A null result has already been logged through fail, so
// callers add no message.
Object* AssetBundle::make(int index, Decoded& d) {
  const AssetEntry& e = m_contents->entry(index);
  if (!d.ok) {
    fail(index, d.error);
    return nullptr;
  }
  std::string error;
  Object* obj = nullptr;
  // Checked first, so a registered decoder replaces the built-in handling of its kind.
  if (const AssetFactory* factory = AssetDecoders::find(e.kind)) {
    obj = (*factory)(AssetSource{e.path, e.kind, d.bytes, this}, error);
  } else if (e.kind == AssetKind::Texture) {
    // An asynchronous load brings pixels already decoded; a synchronous one arrives with the
    // stored bytes and decodes them now.
    if (d.hasImage || decodeImage(d.bytes, d.image, error))
      obj = ObjectStore::create<Texture2D>(std::move(d.image));
  } else if (e.kind == AssetKind::Audio && d.streamedAudio) {
    obj = AudioClip::CreateStreamed({}, std::make_shared<EntryAudioSource>(m_contents, index), error);
  } else if (e.kind == AssetKind::Audio) {
    if (d.hasAudio || decodeAudio(d.bytes, d.audio, error))
      obj = ObjectStore::create<AudioClip>(std::move(d.audio));
  } else if (e.kind == AssetKind::Font) {
    if (Font::validate(d.bytes, error)) obj = ObjectStore::create<Font>(std::move(d.bytes));
  } else if (e.kind == AssetKind::Manifest) {
    ManifestData data;
    std::string_view text(reinterpret_cast<const char*>(d.bytes.data()), d.bytes.size());
    if (parseManifest(text, data, error)) obj = ObjectStore::create<AssetBundleManifest>(std::move(data));
    // Naming it here keeps the file-name fallback below from applying.
    if (obj) obj->setName(std::string(AssetBundleManifest::kAssetName));
  } else if (e.kind == AssetKind::Material) {
    MaterialDescription m;
    std::string_view text(reinterpret_cast<const char*>(d.bytes.data()), d.bytes.size());
    if (parseMaterialFile(text, m, error)) {
      auto* mat = Material::Create(m.shader);
      for (auto& [k, v] : m.floats) mat->SetFloat(k, v);
      for (auto& [k, v] : m.vectors) mat->SetVector(k, v);
      for (auto& [k, v] : m.colors) mat->SetColor(k, v);
      for (auto& [k, path] : m.textures) {
        // Looks in this bundle first, then through the open ones in open order. A missing texture
        // is only a warning, and the material is still made and cached. So open the bundle with
        // its textures first: opening it later doesn't fill in a material that is still alive.
        Object* tex = LoadAsset(path, Texture2D::staticType());
        if (!tex) tex = LoadFromLoadedBundles(path, Texture2D::staticType());
        if (!tex)
          Log::warning("Failed to find texture '" + path + "' for property '" + k + "' of material '" +
                       e.path + "': no open bundle holds it");
        mat->SetTexture(k, objectCast<Texture2D>(tex));
      }
      obj = mat;
    }
  } else {
    obj = ObjectStore::create<TextAsset>(std::move(d.bytes));
  }
  if (!obj) {
    fail(index, error.empty() ? "its decoder made no object" : error);
    return nullptr;
  }
  // Fills in a name only where the decoder set none: "ui/star.png" gives "star".
  if (obj->name().empty()) obj->setName(stemOf(e.path));
  return obj;
}

Object* AssetBundle::loadMain(int index, Decoded* decoded) {
  Cache::Entry& c = m_cache->entries[size_t(index)];
  // Checked first even when decoded data was passed in: another load may have made the object
  // while the worker was busy, and then that data goes unused.
  if (Object* o = c.main.get()) return o;
  if (c.busy) return nullptr;
  Decoded local;
  // Reached by synchronous loads, and by an entry startLoad skipped because its object was alive
  // then but has been destroyed since.
  if (!decoded || !decoded->read) {
    prepare(*m_contents, index, false, local);
    decoded = &local;
  }
  c.busy = true;
  // The cache vector is never resized, so the entry survives a decoder that loads other assets.
  Object* o = make(index, *decoded);
  c.busy = false;
  // A failed make stores null here, so the next load tries again.
  c.main = o;
  return o;
}

Object* AssetBundle::loadSprite(int index, size_t sprite, Decoded* decoded) {
  auto* texture = objectCast<Texture2D>(loadMain(index, decoded));
  if (!texture) return nullptr;
  const SpriteEntry& s = m_contents->entry(index).sprites[sprite];
  Cache::Entry& c = m_cache->entries[size_t(index)];
  // Does its work on the first call; later calls find the size already right.
  c.sprites.resize(m_contents->entry(index).sprites.size());
  // If the texture was destroyed and loaded again, a cached sprite still points at the old one, so
  // it is made anew.
  if (Sprite* existing = c.sprites[sprite].get(); existing && existing->texture() == texture) return existing;
  // For example, a sprite at x 96 with width 40 ends at 136 and is refused on a texture 128 wide.
  if (s.rect.xMax() > float(texture->width()) || s.rect.yMax() > float(texture->height())) {
    fail(index, "sprite '" + s.name + "' lies outside its " + std::to_string(texture->width()) + "x" +
                    std::to_string(texture->height()) + " texture");
    return nullptr;
  }
  Sprite* made = Sprite::Create(texture, s.rect, s.pivot, s.pixelsPerUnit, s.border);
  if (made) made->setName(s.name);
  c.sprites[sprite] = made;
  return made;
}

// decoded runs parallel to entries, or is null for a synchronous load. Objects that fail are left
// out, so the result can be shorter than what was selected.
std::vector<Object*> AssetBundle::produce(Select mode, const std::vector<int>& entries, const TypeInfo* type,
                                          std::vector<Decoded>* decoded) {
  std::vector<Object*> out;
  if (!m_contents) return out;
  for (size_t k = 0; k < entries.size(); ++k) {
    int index = entries[k];
    Decoded* d = decoded && k < decoded->size() ? &(*decoded)[k] : nullptr;
    const AssetEntry& e = m_contents->entry(index);
    bool main = wants(mainType(e), type);
    bool sprites = hasSprites(e) && wants(Sprite::staticType(), type);
    if (mode == Select::One) {
      // The main object goes before a sprite: asking for any type gives the texture, asking for
      // Sprite gives its first sprite.
      Object* o = main ? loadMain(index, d) : sprites ? loadSprite(index, 0, d) : nullptr;
      if (o) out.push_back(o);
      continue;
    }
    // The main object comes before its sprites. An atlas of three sprites gives four objects when
    // any type is asked for, and three when Sprite is.
    if (main)
      if (Object* o = loadMain(index, d)) out.push_back(o);
    if (sprites)
      for (size_t s = 0; s < e.sprites.size(); ++s)
        if (Object* o = loadSprite(index, s, d)) out.push_back(o);
  }
  return out;
}

Object* AssetBundle::LoadAsset(std::string_view name, const TypeInfo* type) {
  auto objects = produce(Select::One, select(Select::One, name, type), type, nullptr);
  return objects.empty() ? nullptr : objects.front();
}

std::vector<Object*> AssetBundle::LoadAssetWithSubAssets(std::string_view name, const TypeInfo* type) {
  return produce(Select::WithSubAssets, select(Select::WithSubAssets, name, type), type, nullptr);
}

std::vector<Object*> AssetBundle::LoadAllAssets(const TypeInfo* type) {
  return produce(Select::All, select(Select::All, {}, type), type, nullptr);
}

AssetBundleRequest::AssetBundleRequest(AssetBundle* bundle, std::shared_ptr<Job> job)
    : m_bundle(bundle), m_job(std::move(job)) {}

std::shared_ptr<AssetBundleRequest> AssetBundle::startLoad(Select mode, std::string_view name,
                                                           const TypeInfo* type) {
  auto job = std::make_shared<AssetBundleRequest::Job>();
  job->mode = mode;
  job->type = type;
  job->entries = select(mode, name, type);
  job->decoded.resize(job->entries.size());
  // Decided here, on the main thread, where the decoder table may be read.
  std::vector<std::pair<bool, bool>> plan;  // read, decode
  bool anything = false;
  for (int index : job->entries) {
    // An object that is still alive needs no reading; loadMain will return it from the cache.
    bool read = !m_cache->entries[size_t(index)].main;
    plan.emplace_back(read, read && decodesOffThread(m_contents->entry(index).kind));
    anything = anything || read;
  }
  auto request = std::make_shared<AssetBundleRequest>(this, job);
  RoutineScheduler::track(request);
  // True when nothing matched or every match is alive already. The worker is skipped, but the
  // request still completes in poll.
  if (!anything) {
    job->done = true;
    return request;
  }
  // Captures the contents and the job, not the bundle, so unloading the bundle during the read
  // doesn't pull the data away from the worker.
  AssetWorker::post([job, contents = m_contents, plan = std::move(plan)] {
    for (size_t k = 0; k < job->entries.size(); ++k)
      if (plan[k].first) prepare(*contents, job->entries[k], plan[k].second, job->decoded[k]);
    job->done.store(true, std::memory_order_release);
  });
  return request;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name, const TypeInfo* type) {
  return startLoad(Select::One, name, type);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetWithSubAssetsAsync(std::string_view name,
                                                                             const TypeInfo* type) {
  return startLoad(Select::WithSubAssets, name, type);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(const TypeInfo* type) {
  return startLoad(Select::All, {}, type);
}

void AssetBundleRequest::poll() {
  if (isDone() || !m_job->done.load(std::memory_order_acquire)) return;
  // If the bundle was destroyed in the meantime, the request still completes, with no assets.
  if (AssetBundle* b = m_bundle.get())
    for (Object* o : b->produce(m_job->mode, m_job->entries, m_job->type, &m_job->decoded))
      m_assets.emplace_back(o);
  // The objects are made, so free the leftover data now instead of when the request goes away.
  m_job->decoded.clear();
  complete();
}

// The request doesn't count objects destroyed since the load, so this is the first one still
// alive.
Object* AssetBundleRequest::asset() const {
  for (const auto& r : m_assets)
    if (Object* o = r.get()) return o;
  return nullptr;
}

std::vector<Object*> AssetBundleRequest::allAssets() const {
  std::vector<Object*> out;
  for (const auto& r : m_assets)
    if (Object* o = r.get()) out.push_back(o);
  return out;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  // A second Unload of the same bundle does nothing.
  if (isDestroyed()) return;
  if (unloadAllLoadedObjects && m_cache) {
    for (auto& c : m_cache->entries) {
      // Sprites go before the texture they are cut from. This reaches only what is in this
      // bundle's cache; a texture a material took from another bundle is in that bundle's cache
      // and stays.
      for (auto& s : c.sprites) Object::DestroyImmediate(s.get());
      Object::DestroyImmediate(c.main.get());
    }
  }
  Object::DestroyImmediate(this);
}

void AssetBundle::onDestroyObject() {
  // Frees the file and the name to be opened again.
  std::erase_if(slots(), [this](const Slot& s) { return s.bundle.get() == this; });
  // Streamed clips and running worker jobs hold their own share of the contents and can go on
  // reading. Clearing the cache merely forgets the loaded objects, which is how Unload(false)
  // leaves them alive.
  m_contents.reset();
  m_cache->entries.clear();
}

}  // namespace korva
