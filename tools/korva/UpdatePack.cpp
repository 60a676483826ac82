#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/UpdateSignature.h"
#include "tools/korva/Commands.h"

namespace korva::tools {

namespace {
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

// A public key given as 64 hex digits, or as a file holding them (what `korva keygen` writes).
std::string readPublicKey(const std::string& keyOrFile) {
  std::string key = keyOrFile;
  if (FILE* f = std::fopen(keyOrFile.c_str(), "rb")) {
    char text[256] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    key.assign(text, n);
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
  }
  if (key.size() != 64 || key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw std::runtime_error("Failed to read the public key '" + keyOrFile +
                             "': not 64 hexadecimal digits (as `korva keygen` writes)");
  return key;
}

int verify(const std::string& package, const std::string& keyOrFile) {
  std::string key = readPublicKey(keyOrFile);
  int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("Failed to open '" + package + "': " + std::strerror(errno));
  try {
    host::verifyUpdatePackage(fd, package, key);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  std::printf("update-pack: %s is signed with the key %s\n", package.c_str(), key.c_str());
  return 0;
}
}  // namespace

CommandUsage updatePackUsage() {
  return {"update-pack", "<folder> <package> [--sign KEYFILE] | --sign KEYFILE <package> | --list <package> | "
                         "--verify <package> --key PUBLIC",
          "Make, sign, verify or list an update package.",
          "A folder becomes a package of its files (names relative to it). --sign checks the private key\n"
          "before anything is written and writes <package>.sig; --verify checks that signature against a\n"
          "public key (64 hex digits, or the file `korva keygen` wrote).",
          {}, 0, 2};
}

int updatePackCommand(int argc, char** argv) {
  std::string listPackage, keyFile, verifyPackage, publicKey;
  CommandUsage usage = updatePackUsage();
  auto into = [](std::string& out) {
    return [&out](const char* v) { return (out = v, std::string()); };
  };
  usage.flags = {
      {"--list", "PACKAGE", "list a package's records", into(listPackage)},
      {"--sign", "KEYFILE", "sign with an Ed25519 private key (PEM)", into(keyFile)},
      {"--verify", "PACKAGE", "check a package's signature (needs --key)", into(verifyPackage)},
      {"--key", "PUBLIC", "the public key for --verify", into(publicKey)},
  };
  std::vector<std::string> positional;
  if (Parsed p = parseArgs(usage, argc, argv, positional); p != Parsed::Ok) return exitCodeOf(p);

  try {
    if (!verifyPackage.empty()) {
      if (publicKey.empty()) return usageError(usage, "--verify needs --key");
      if (!positional.empty() || !listPackage.empty() || !keyFile.empty())
        return usageError(usage, "--verify takes only a package and --key");
      return verify(verifyPackage, publicKey);
    }
    if (!listPackage.empty()) {
      if (!positional.empty() || !keyFile.empty()) return usageError(usage, "--list takes only a package");
      return list(listPackage);
    }
    // A key that can't sign must fail before a package is written.
    if (!keyFile.empty()) host::checkUpdatePrivateKey(keyFile);
    if (positional.size() == 1 && !keyFile.empty()) {
      host::signUpdatePackage(positional[0], keyFile);
      std::printf("update-pack: signed %s -> %s.sig\n", positional[0].c_str(), positional[0].c_str());
      return 0;
    }
    if (positional.size() != 2) return usageError(usage, "needs a folder and a package");
    // The package's folder is made when missing, as for every file the tools write.
    std::error_code ec;
    if (std::filesystem::path folder = std::filesystem::path(positional[1]).parent_path(); !folder.empty())
      std::filesystem::create_directories(folder, ec);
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
