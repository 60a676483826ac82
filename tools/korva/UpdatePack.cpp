#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/UpdateSignature.h"
#include "tools/korva/Commands.h"

namespace korva::tools {

namespace {
constexpr const char* kUsage =
    "usage: korva update-pack <folder> <package> [--sign KEYFILE]   pack a folder (and sign it)\n"
    "       korva update-pack --sign KEYFILE <package>              sign an existing package\n"
    "       korva update-pack --list <package>                      list a package's records\n";

// Folders at least this big show a progress line.
constexpr std::uint64_t kProgressBytes = 64ull << 20;
constexpr std::size_t kProgressFiles = 1000;

// Shows how far packing has got: one line rewritten in place on a terminal, else a line per tenth.
class ProgressLine {
 public:
  void operator()(const host::UpdatePackProgress& p) {
    if (p.totalBytes < kProgressBytes && p.totalFiles < kProgressFiles) return;
    int permille = p.totalBytes ? static_cast<int>(p.bytes * 1000 / p.totalBytes)
                                : static_cast<int>(p.files * 1000 / p.totalFiles);
    bool done = p.files == p.totalFiles;
    int step = m_tty ? 5 : 100;
    if (!done && permille / step == m_shown / step) return;
    m_shown = permille;
    std::fprintf(stderr, "%supdate-pack: %zu/%zu files, %.1f/%.1f MB%s", m_tty ? "\r" : "", p.files,
                 p.totalFiles, p.bytes / 1e6, p.totalBytes / 1e6, m_tty && !done ? "" : "\n");
    std::fflush(stderr);
  }

 private:
  bool m_tty = ::isatty(2);
  int m_shown = -1;
};

int list(const std::string& package) {
  std::size_t records = 0;
  std::uint64_t bytes = 0;
  std::printf("%12s %12s  %s\n", "offset", "size", "name");
  try {
    host::listUpdatePackage(package, [&](const host::UpdatePackageRecord& r) {
      std::printf("%12llu %12u  %s\n", static_cast<unsigned long long>(r.offset), r.size, r.name.c_str());
      ++records;
      bytes += r.size;
    });
  } catch (const host::UpdatePackageError& e) {
    std::fprintf(stderr, "korva update-pack: '%s' is damaged at offset %llu: %s\n", package.c_str(),
                 static_cast<unsigned long long>(e.offset()), e.reason().c_str());
    std::fprintf(stderr, "korva update-pack: whole records before it: %zu\n", records);
    return 1;
  }
  std::printf("%zu records, %llu bytes of data\n", records, static_cast<unsigned long long>(bytes));
  return 0;
}
}  // namespace

int updatePackCommand(int argc, char** argv) {
  std::string listPackage, keyFile;
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--list" || a == "--sign") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "korva update-pack: %s needs a value\n%s", argv[i], kUsage);
        return 2;
      }
      (a == "--list" ? listPackage : keyFile) = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "korva update-pack: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    } else {
      positional.emplace_back(a);
    }
  }

  try {
    if (!listPackage.empty()) {
      if (!positional.empty() || !keyFile.empty()) {
        std::fprintf(stderr, "korva update-pack: --list takes only a package\n%s", kUsage);
        return 2;
      }
      return list(listPackage);
    }
    if (positional.size() == 1 && !keyFile.empty()) {
      host::signUpdatePackage(positional[0], keyFile);
      std::printf("update-pack: signed %s -> %s.sig\n", positional[0].c_str(), positional[0].c_str());
      return 0;
    }
    if (positional.size() != 2) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    ProgressLine progress;
    host::UpdatePackSummary summary = host::writeUpdatePackage(
        positional[0], positional[1], [&](const host::UpdatePackProgress& p) { progress(p); });
    std::printf("update-pack: wrote %zu files (%llu bytes) to %s\n", summary.files,
                static_cast<unsigned long long>(summary.bytes), positional[1].c_str());
    if (!keyFile.empty()) {
      host::signUpdatePackage(positional[1], keyFile);
      std::printf("update-pack: signed %s -> %s.sig\n", positional[1].c_str(), positional[1].c_str());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva update-pack: %s\n", e.what());
    return 1;
  }
}

}  // namespace korva::tools
