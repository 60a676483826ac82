#include "tools/lib/Packer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <mutex>
#include <set>
#include <thread>

#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/AtomicFile.h"
#include "engine/bundle/BundleReader.h"
#include "engine/bundle/BundleWriter.h"
#include "host/boot/HostTypes.h"
#include "tools/lib/PackerPhases.h"

namespace korva::tools {

namespace packer {

std::string readFile(const fs::path& p) {
  auto fail = [&](int err) { return PackError("Failed to read '" + p.string() + "': " + std::strerror(err)); };
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    throw fail(err);
  }
  // Sized from fstat and read straight into the text; a file that grows meanwhile is read to its end.
  std::string text(size_t(st.st_size), '\0');
  size_t done = 0;
  char more[4096];
  while (true) {
    bool inText = done < text.size();
    ssize_t n = inText ? ::read(fd, text.data() + done, text.size() - done) : ::read(fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw fail(err);
    }
    if (n == 0) break;
    if (!inText) text.append(more, size_t(n));
    done += size_t(n);
  }
  ::close(fd);
  text.resize(done);
  return text;
}

bool replaceFile(const fs::path& file, std::span<const uint8_t> bytes) {
  std::error_code ec;
  if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == bytes.size()) {
    std::string old = readFile(file);
    if (std::equal(old.begin(), old.end(), bytes.begin(), bytes.end(),
                   [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
      return false;
  }
  std::string error;
  if (!writeFileAtomically(file.string(), bytes, error))
    throw PackError("Failed to write '" + file.string() + "': " + error);
  return true;
}

namespace {

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string sizeText(long long bytes) {
  char buf[32];
  if (bytes >= 1 << 20)
    std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1048576.0);
  else
    std::snprintf(buf, sizeof buf, "%.1f KB", bytes / 1024.0);
  return buf;
}

// Writes the planned bundles, the settings, the manifest and the catalogue, reporting each bundle.
class Writer {
 public:
  Writer(const fs::path& out, const std::function<void(const std::string&)>& say, int total)
      : m_out(out), m_say(say), m_total(total) {}

  // Each bundle file, then the manifest and the catalogue text they make. Bundles are built and written
  // on all cores; their progress lines still come in name order.
  void writeBundles(const Plan& plan) {
    std::vector<const BundlePlan*> bundles;
    for (const auto& [name, b] : plan.bundles) {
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
    std::atomic<size_t> next{0};
    std::mutex lock;
    size_t reported = 0;
    auto work = [&] {
      for (size_t i; (i = next++) < bundles.size();) {
        Built done = build(*bundles[i]);
        std::lock_guard<std::mutex> hold(lock);
        built[i] = std::move(done);
        built[i].ready = true;
        // Report every bundle whose predecessors are all done; stop at the first failure.
        for (; reported < built.size() && built[reported].ready && built[reported].error.empty(); ++reported)
          report(bundles[reported]->name, bundles[reported]->assets.size(), built[reported]);
        if (!built[i].error.empty()) next = bundles.size();
      }
    };
    unsigned threads = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()),
                                          static_cast<unsigned>(bundles.size()));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    for (const Built& b : built)
      if (!b.error.empty()) throw PackError(b.error);
  }

  // The settings, the manifest bundle and "AssetRelateData.txt", in that order: the catalogue and the
  // manifest are what a run reads first, so until they are replaced the previous pack stays whole.
  void writeCatalogueAndManifest(const Project& project) {
    nlohmann::json packed = {{"settings", nlohmann::json::parse(project.settingsText)}};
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
      if (current.count(name) || !bundleNameProblem(name).empty()) continue;
      fs::path file = m_out / name;
      std::error_code ec;
      if (!fs::is_regular_file(fs::symlink_status(file, ec))) continue;
      if (!fs::remove(file, ec))
        throw PackError("Failed to remove '" + file.string() + "': " + ec.message());
      ++result.removed;
      m_say("removed " + name + " (no longer produced)");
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
    size_t bytes = 0;
    std::string error;  // the PackError text when it failed
  };

  Built build(const BundlePlan& b) const {
    Built out;
    try {
      BundleWriter writer(b.name);
      for (const Asset& a : b.assets) {
        try {
          writer.addAsset(a.path, a.kind, std::string_view(a.bytes), a.sprites);
        } catch (const std::exception& e) {
          throw PackError("Failed to pack '" + a.source + "': " + e.what());
        }
      }
      writer.setDependencies({b.dependencies.begin(), b.dependencies.end()});
      std::vector<uint8_t> bytes = writer.toBytes();
      out.written = replaceFile(m_out / b.name, bytes);
      out.bytes = bytes.size();
    } catch (const std::exception& e) {
      out.error = e.what();
    }
    return out;
  }

  void report(const std::string& name, size_t assets, const Built& b) {
    result.written += b.written ? 1 : 0;
    ++result.bundles;
    result.bytes += static_cast<long long>(b.bytes);
    // Built by appending: GCC 12 at -O3 misreads "[" + std::to_string(...) as an overlapping copy.
    std::string line = "[";
    line += std::to_string(++m_index) + "/" + std::to_string(m_total) + "] " + name + ": " +
            std::to_string(assets) + " assets, " + sizeText(static_cast<long long>(b.bytes)) +
            (b.written ? ", written" : ", unchanged");
    m_say(line);
  }

  void emit(BundleWriter& writer, const std::string& name, size_t assets) {
    std::vector<uint8_t> bytes = writer.toBytes();
    Built b;
    b.written = replaceFile(m_out / name, bytes);
    b.bytes = bytes.size();
    report(name, assets, b);
  }

  fs::path m_out;
  const std::function<void(const std::string&)>& m_say;
  int m_total;
  int m_index = 0;
  ManifestData m_manifest;
  std::string m_catalogue;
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
  std::function<void(const std::string&)> say = opt.progress;
  // Flushed per line, so a pipe or a log file shows the progress as it happens.
  if (!say) say = [](const std::string& line) { std::printf("%s\n", line.c_str()); std::fflush(stdout); };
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
    Writer writer(out, say, static_cast<int>(plan.bundles.size()) + 1);
    writer.writeBundles(plan);
    writer.writeCatalogueAndManifest(project);
    writer.removeDroppedBundles(previous);
    PackResult& result = writer.result;
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "packed %d bundles (%d written, %d unchanged, %d removed), %d assets, %s in %.2f s -> %s",
                  result.bundles, result.written, result.bundles - result.written, result.removed, result.assets,
                  sizeText(result.bytes).c_str(), secs, out.string().c_str());
    say(summary);
    return result;
  } catch (const fs::filesystem_error& e) {
    std::string file = e.path1().empty() ? opt.project : e.path1().string();
    throw PackError("Failed to read '" + file + "': " + e.code().message());
  }
}

}  // namespace korva::tools
