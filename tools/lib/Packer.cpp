#include "tools/lib/Packer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <map>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <mutex>
#include <set>
#include <thread>

#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleReader.h"
#include "engine/bundle/BundleWriter.h"
#include "host/assets/BundleName.h"
#include "host/boot/HostTypes.h"
#include "tools/lib/PackerOutput.h"
#include "tools/lib/PackerPhases.h"
#include "tools/lib/PackerProgress.h"

namespace korva::tools {

namespace {
std::string joinedLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}
}  // namespace

PackError::PackError(std::vector<std::string> problems)
    : std::runtime_error(joinedLines(problems)), m_problems(std::move(problems)) {}

namespace packer {

namespace {

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// What the last pack into a folder built each bundle from, and the file it made: a bundle whose inputs
// have the same key, and whose file is still that file, is not built again.
struct CacheEntry {
  uint64_t key = 0;
  uint64_t size = 0;
  uint64_t checksum = 0;  // the file's own checksum field
};
using Cache = std::map<std::string, CacheEntry>;
constexpr const char* kCacheFile = ".korva-pack-cache";
constexpr const char* kCacheHeader = "korva pack cache 1\n";

// Reads the cache of out; empty when there is none or it is not in this form.
Cache readCache(const fs::path& out) {
  Cache cache;
  std::string text;
  try {
    if (!fs::is_regular_file(out / kCacheFile)) return cache;
    text = readFile(out / kCacheFile);
  } catch (const std::exception&) {
    return cache;
  }
  if (!text.starts_with(kCacheHeader)) return cache;
  size_t pos = std::strlen(kCacheHeader);
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // name, then three numbers at the end of the line (a name may hold a tab)
    CacheEntry e;
    size_t c = line.rfind('\t'), b = c == std::string::npos ? c : line.rfind('\t', c - 1),
           a = b == std::string::npos || b == 0 ? std::string::npos : line.rfind('\t', b - 1);
    if (a == std::string::npos) continue;
    try {
      e.key = std::stoull(line.substr(a + 1, b - a - 1), nullptr, 16);
      e.size = std::stoull(line.substr(b + 1, c - b - 1));
      e.checksum = std::stoull(line.substr(c + 1), nullptr, 16);
    } catch (const std::exception&) {
      continue;
    }
    cache[line.substr(0, a)] = e;
  }
  return cache;
}

// The checksum field of a bundle file's header, when the file has the given size.
bool fileMatches(const fs::path& file, const CacheEntry& e) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  uint8_t header[bundleformat::kHeaderSize];
  bool ok = ::fstat(fd, &st) == 0 && uint64_t(st.st_size) == e.size &&
            ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
  ::close(fd);
  if (!ok) return false;
  uint64_t sum = 0;
  for (int i = 7; i >= 0; --i) sum = sum << 8 | header[bundleformat::kChecksumOffset + size_t(i)];
  return sum == e.checksum;
}

// Writes the planned bundles, the settings, the manifest and the catalogue, reporting each bundle.
class Writer {
 public:
  Writer(const fs::path& out, Progress& progress, int total, Cache cache)
      : m_out(out), m_progress(progress), m_total(total), m_previous(std::move(cache)) {}

  // Each bundle file, then the manifest and the catalogue text they make. Bundles are built and written
  // by `jobs` workers (0: one per core), the largest first so that none is left alone at the end; their
  // progress still comes in name order.
  void writeBundles(Plan& plan, int jobs) {
    std::vector<BundlePlan*> bundles;
    for (auto& [name, b] : plan.bundles) {
      bundles.push_back(&b);
      std::vector<std::string> deps(b.dependencies.begin(), b.dependencies.end());
      m_manifest.bundles.emplace_back(name, std::move(deps));
      for (size_t i = 0; i < b.assets.size(); ++i) {
        if (i) m_catalogue += ',';
        m_catalogue += b.assets[i].path;
      }
      m_catalogue += '|';
      m_catalogue += name;
      m_catalogue += '\n';
      result.assets += static_cast<int>(b.assets.size());
    }
    std::vector<Built> built(bundles.size());
    std::vector<size_t> order(bundles.size());
    std::vector<uint64_t> sizes(bundles.size());
    for (size_t i = 0; i < bundles.size(); ++i) {
      order[i] = i;
      for (const Asset& a : bundles[i]->assets) sizes[i] += a.size;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    // Bundles whose inputs and file are as the last pack left them need no worker: an unchanged project
    // is checked on this thread alone.
    std::vector<size_t> work;
    for (size_t i : order) {
      built[i] = upToDate(*bundles[i]);
      if (!built[i].upToDate) work.push_back(i);
    }
    std::atomic<size_t> next{0};
    std::mutex lock;
    size_t reported = 0;
    auto reportReady = [&] {
      // Report every bundle whose predecessors are all done; stop at the first failure.
      for (; reported < built.size() && built[reported].ready && built[reported].errors.empty(); ++reported)
        report(bundles[reported]->name, bundles[reported]->assets.size(), built[reported]);
    };
    for (size_t i = 0; i < bundles.size(); ++i) built[i].ready = built[i].upToDate;
    reportReady();
    auto worker = [&] {
      for (size_t k; (k = next++) < work.size();) {
        size_t i = work[k];
        Built done = build(*bundles[i], built[i].entry.key);
        std::lock_guard<std::mutex> hold(lock);
        built[i] = std::move(done);
        built[i].ready = true;
        reportReady();
      }
    };
    unsigned cores = jobs > 0 ? unsigned(jobs) : std::max(1u, std::thread::hardware_concurrency());
    unsigned threads = std::min<unsigned>(cores, static_cast<unsigned>(work.size()));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    // Every bundle was tried, so the pack names every broken file at once.
    Problems problems;
    for (const Built& b : built)
      for (const std::string& e : b.errors) problems.add(e);
    problems.throwIfAny();
    for (size_t i = 0; i < bundles.size(); ++i) m_cache[bundles[i]->name] = built[i].entry;
  }

  // The cache of this pack, written last: until then the previous one describes the files on disk.
  void writeCache() {
    std::string text = kCacheHeader;
    char numbers[64];
    for (const auto& [name, e] : m_cache) {
      std::snprintf(numbers, sizeof numbers, "\t%llx\t%llu\t%llx\n", (unsigned long long)e.key,
                    (unsigned long long)e.size, (unsigned long long)e.checksum);
      text += name;
      text += numbers;
    }
    replaceFile(m_out / kCacheFile, bytesOf(text));
  }

  // The settings, the manifest bundle and "AssetRelateData.txt", in that order: the catalogue and the
  // manifest are what a run reads first, so until they are replaced the previous pack stays whole.
  void writeCatalogueAndManifest(const Project& project) {
    nlohmann::json packed = {{"settings", nlohmann::json::parse(project.settingsText)}};
    if (!project.name.empty()) packed["name"] = project.name;
    std::string settings = packed.dump(2) + "\n";
    replaceFile(m_out / kProjectFile, bytesOf(settings));
    BundleWriter manifestWriter{std::string(AssetBundleManifest::kBundleName)};
    manifestWriter.addManifest(m_manifest);
    emit(manifestWriter, std::string(AssetBundleManifest::kBundleName), 1);
    replaceFile(m_out / "AssetRelateData.txt", bytesOf(m_catalogue));
  }

  // Removes the bundle files that the previous pack made (its manifest lists them) and this one did not,
  // after the new catalogue is in place. Only names that are safe bundle names are touched.
  void removeDroppedBundles(const std::vector<std::string>& previous) {
    std::set<std::string> current;
    for (const auto& [name, deps] : m_manifest.bundles) current.insert(name);
    for (const std::string& name : previous) {
      if (current.count(name) || !host::bundleNameProblem(name).empty()) continue;
      fs::path file = m_out / name;
      std::error_code ec;
      if (!fs::is_regular_file(fs::symlink_status(file, ec))) continue;
      if (!fs::remove(file, ec))
        throw PackError("Failed to remove '" + file.string() + "': " + ec.message());
      ++result.removed;
      m_progress.line("removed " + name + " (no longer produced)");
      // Folders the bundle leaves empty go too.
      for (fs::path dir = file.parent_path(); dir != m_out && fs::is_empty(dir, ec) && !ec; dir = dir.parent_path())
        fs::remove(dir, ec);
    }
  }

  PackResult result;

 private:
  // One bundle's file, built and written (or found unchanged) on a worker.
  struct Built {
    bool ready = false;
    bool written = false;
    bool upToDate = false;  // not built: its inputs and its file are as the last pack left them
    size_t bytes = 0;
    CacheEntry entry;
    std::vector<std::string> errors;  // the problems when it failed
  };

  // The bundle as the last pack left it (upToDate) when its inputs have the key they had then and its
  // file is still the one that pack made; else only the key.
  Built upToDate(const BundlePlan& b) const {
    Built out;
    out.entry.key = inputKey(b);
    auto cached = m_previous.find(b.name);
    if (cached != m_previous.end() && cached->second.key == out.entry.key &&
        fileMatches(m_out / b.name, cached->second)) {
      out.entry = cached->second;
      out.bytes = size_t(out.entry.size);
      out.upToDate = true;
    }
    return out;
  }

  // Builds the bundle (whose input key is key) and writes it unless the file holds these bytes. The
  // table comes from the files' sizes and the pictures' sprite lists; then the bytes are streamed into
  // the file through one bounded buffer and hashed on the way. Pictures, sounds and fonts are read
  // whole, one at a time, to check that they decode; every other file is copied without being held.
  Built build(BundlePlan& b, uint64_t key) const {
    Built out;
    out.entry.key = key;
    try {
      BundleWriter writer(b.name);
      for (Asset& a : b.assets) {
        try {
          if (a.kind == "texture" && !a.loaded) a.sprites = pictureSprites(a.source);
          writer.addAssetOfSize(a.path, a.kind, a.loaded ? a.bytes.size() : a.size, a.sprites);
        } catch (const std::invalid_argument& e) {
          throw PackError("Failed to pack '" + a.source + "': " + e.what());
        }
      }
      writer.setDependencies({b.dependencies.begin(), b.dependencies.end()});
      std::vector<uint8_t> head = writer.head();
      BundleOutput file(m_out / b.name);
      file.write(head.data(), head.size());
      // Every picture, sound and font of the bundle is checked, so one pack names all that are broken;
      // after the first, nothing more is written and the file is not put in place.
      Problems broken;
      for (Asset& a : b.assets) {
        if (!a.loaded && (a.kind == "texture" || a.kind == "audio" || a.kind == "font")) {
          broken.attempt([&] {
            a.bytes = readFile(a.source);
            if (a.bytes.size() != a.size)
              throw PackError("Failed to read '" + a.source + "': it changed while being packed (" +
                              std::to_string(a.size) + " bytes when listed, now " +
                              std::to_string(a.bytes.size()) + "); pack again");
            checkDecodes(a);
          });
          if (broken.empty()) file.write(a.bytes);
        } else if (broken.empty()) {
          if (a.loaded)
            file.write(a.bytes);
          else
            file.copyFile(a.source, a.size);
        }
        if (a.mtime != 0) {
          std::string().swap(a.bytes);
          std::vector<SpriteEntry>().swap(a.sprites);
          a.loaded = false;
        }
      }
      broken.throwIfAny();
      out.written = file.commit();
      out.bytes = size_t(file.size());
      out.entry.size = file.size();
      out.entry.checksum = file.checksum();
    } catch (const PackError& e) {
      out.errors = e.problems();
    } catch (const std::exception& e) {
      out.errors = {e.what()};
    }
    return out;
  }

  void report(const std::string& name, size_t assets, const Built& b) {
    result.written += b.written ? 1 : 0;
    ++result.bundles;
    result.bytes += static_cast<long long>(b.bytes);
    m_progress.bundle(++m_index, m_total, name, assets, static_cast<long long>(b.bytes),
                      b.written ? "written" : b.upToDate ? "up to date" : "unchanged");
  }

  void emit(BundleWriter& writer, const std::string& name, size_t assets) {
    std::vector<uint8_t> bytes = writer.toBytes();
    Built b;
    b.written = replaceFile(m_out / name, bytes);
    b.bytes = bytes.size();
    report(name, assets, b);
  }

  fs::path m_out;
  Progress& m_progress;
  int m_total;
  int m_index = 0;
  ManifestData m_manifest;
  std::string m_catalogue;
  Cache m_previous, m_cache;
};

// The bundles a previous pack into out listed in its manifest; empty when there is none or it can't be read.
std::vector<std::string> previousBundles(const fs::path& out) {
  std::string error;
  auto source = openFileSource((out / std::string(AssetBundleManifest::kBundleName)).string(), error);
  if (!source) return {};
  auto contents = BundleContents::open(std::move(source), error);
  if (!contents) return {};
  int index = contents->findPath(AssetBundleManifest::kAssetName);
  std::vector<uint8_t> bytes;
  ManifestData manifest;
  if (index < 0 || !contents->readData(index, bytes, error) ||
      !parseManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), manifest, error))
    return {};
  std::vector<std::string> names;
  for (auto& [name, deps] : manifest.bundles) names.push_back(name);
  return names;
}

}  // namespace
}  // namespace packer

PackResult pack(const PackOptions& opt) {
  using namespace packer;
  auto started = std::chrono::steady_clock::now();
  std::unique_ptr<Progress> progress = opt.progress ? lineProgress(opt.progress) : stdoutProgress();
  // Prefabs may name any engine or host component type.
  host::registerHostTypes();
  fs::path root(opt.project);
  if (!fs::is_directory(root)) throw PackError("Failed to pack '" + opt.project + "': not a folder");
  fs::path out(opt.out);
  try {
    Project project = readProject(root);
    Plan plan = planBundles(project);
    linkDependencies(plan);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) throw PackError("Failed to create '" + out.string() + "': " + ec.message());
    std::vector<std::string> previous = previousBundles(out);
    Writer writer(out, *progress, static_cast<int>(plan.bundles.size()) + 1, readCache(out));
    writer.writeBundles(plan, opt.jobs);
    writer.writeCatalogueAndManifest(project);
    writer.removeDroppedBundles(previous);
    writer.writeCache();
    PackResult& result = writer.result;
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "packed %d bundles (%d written, %d unchanged, %d removed), %d assets, %s in %.2f s -> %s",
                  result.bundles, result.written, result.bundles - result.written, result.removed, result.assets,
                  sizeText(result.bytes).c_str(), secs, out.string().c_str());
    progress->line(summary);
    return result;
  } catch (const fs::filesystem_error& e) {
    std::string file = e.path1().empty() ? opt.project : e.path1().string();
    throw PackError("Failed to read '" + file + "': " + e.code().message());
  }
}

}  // namespace korva::tools
