/*
 * Turns a folder into one package file, and signs, verifies or lists such packages; the format
 * itself is handled by the host functions. updatePackCommand() parses the flags into strings and
 * picks the mode by which of them are set: verify first, then list, then signing or packing. When
 * it packs and signs, the key and the version are checked before anything is written, and the
 * signing follows the write. A wrong mix of arguments prints the usage and gives exit code 2,
 * while an exception that reaches the command is printed and gives 1.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/scriptlib/FileDescriptor.h"
#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/UpdateSignature.h"
#include "host/scriptlib/Utf8.h"
#include "tools/korva/Commands.h"

namespace korva::tools {

namespace {
// Folders at least this big show a progress line.
constexpr std::uint64_t kProgressBytes = 64ull << 20;
// Reaching either limit is enough: 1000 tiny files show progress, and so does a single file of 64
// MB.
constexpr std::size_t kProgressFiles = 1000;

// Shows how far packing has got: one line rewritten in place on a terminal, else a line per tenth.
class ProgressLine {
 public:
  void operator()(const host::UpdatePackProgress& p) {
    if (p.totalBytes < kProgressBytes && p.totalFiles < kProgressFiles) return;
    // Progress in thousandths, by bytes, or by files when all of them are empty. totalFiles cannot
    // be 0 in that case: with no bytes, only 1000 files or more get past the check above.
    int permille = p.totalBytes ? static_cast<int>(p.bytes * 1000 / p.totalBytes)
                                : static_cast<int>(p.files * 1000 / p.totalFiles);
    bool done = p.files == p.totalFiles;
    int step = m_tty ? 5 : 100;
    // Prints only when a new step is reached: 5 thousandths on a terminal, 100 elsewhere. Away
    // from a terminal, going from 199 to 200 prints and going from 200 to 299 does not. The last
    // call always prints, since it has to end the line.
    if (!done && permille / step == m_shown / step) return;
    m_shown = permille;
    // On a terminal "\r" goes back to the start of the line to write over it, and the newline
    // comes only at the end, so that later output starts on a line of its own.
    std::fprintf(stderr, "%supdate-pack: %zu/%zu files, %.1f/%.1f MB%s", m_tty ? "\r" : "", p.files,
                 p.totalFiles, p.bytes / 1e6, p.totalBytes / 1e6, m_tty && !done ? "" : "\n");
    std::fflush(stderr);
  }

 private:
  // Asks about stderr, where the line goes, so redirecting stdout does not change how progress is
  // shown.
  bool m_tty = ::isatty(2);
  int m_shown = -1;
};

int list(const std::string& package) {
  // Counted as the records arrive, outside the try block, so that after damage the count still
  // tells how many whole records were listed.
  std::size_t records = 0;
  std::uint64_t bytes = 0;
  std::printf("%12s %12s  %s\n", "offset", "size", "name");
  try {
    host::listUpdatePackage(package, [&](const host::UpdatePackageRecord& r) {
      // Names may hold any byte but '/' and NUL: escaped, a newline cannot forge a line, nor ESC reach the
      // terminal.
      std::printf("%12llu %12u  %s\n", static_cast<unsigned long long>(r.offset), r.size,
                  host::escapeControlBytes(r.name).c_str());
      ++records;
      bytes += r.size;
    });
  } catch (const host::UpdatePackageError& e) {
    // Caught here rather than in updatePackCommand() because the offset and the record count are
    // at hand here.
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
  // The argument itself is the key unless a file of that name can be opened.
  std::string key = keyOrFile;
  if (FILE* f = std::fopen(keyOrFile.c_str(), "rb")) {
    char text[256] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    // The length comes from fread(), so a zero byte in the file stays in the key and fails the
    // check below instead of quietly cutting the text short.
    key.assign(text, n);
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
  }
  if (key.size() != 64 || key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw std::runtime_error("Failed to read the public key '" + keyOrFile +
                             "': not 64 hexadecimal digits (as `korva keygen` writes)");
  return key;
}

int verify(const std::string& package, const std::string& keyOrFile) {
  // The key is read first, so a bad key is reported before the package is opened.
  std::string key = readPublicKey(keyOrFile);
  bool notRegular = false;
  host::FileDescriptor fd = host::openRegularFile(package.c_str(), notRegular);
  // notRegular tells a folder or device from an open that failed, for which errno holds the
  // reason.
  if (!fd)
    throw std::runtime_error("Failed to open '" + package +
                             "': " + (notRegular ? "not a regular file" : std::strerror(errno)));
  // An empty result means a signature without a version, not a bad signature. A failure that is
  // thrown ends in updatePackCommand() as exit code 1.
  std::optional<std::uint64_t> version = host::verifyUpdatePackage(fd.get(), package, key);
  // The temporary string behind c_str() lives until the end of the whole statement, so printf()
  // can still read it.
  std::printf("update-pack: %s is signed with the key %s, %s\n", package.c_str(), key.c_str(),
              version ? ("as version " + std::to_string(*version)).c_str()
                      : "without a version (an older signature)");
  return 0;
}

// The version a signature binds: --version, else the time of signing in seconds, so that every package
// signed later is newer.
std::uint64_t signingVersion(const std::string& given) {
  if (given.empty()) return static_cast<std::uint64_t>(std::time(nullptr));
  std::uint64_t v = 0;
  // from_chars() accepts no sign and no leading space, and reports a number too big for 64 bits.
  // The check of end refuses "12a", whose digits alone would pass as 12.
  auto [end, ec] = std::from_chars(given.data(), given.data() + given.size(), v);
  if (ec != std::errc() || end != given.data() + given.size())
    throw std::runtime_error("Failed to sign: --version must be a whole number, not '" + given + "'");
  return v;
}
}  // namespace

// The limits of 0 and 2 only cover all the modes together; updatePackCommand() checks the exact
// number for the chosen one.
CommandUsage updatePackUsage() {
  return {"update-pack",
          "<folder> <package> [--sign KEYFILE [--version N]] | --sign KEYFILE [--version N] <package> | "
          "--list <package> | --verify <package> --key PUBLIC",
          "Make, sign, verify or list an update package.",
          "A folder becomes a package of its files (names relative to it). --sign checks the private key\n"
          "before anything is written and writes <package>.sig, which binds the package to a version "
          "(--version,\n"
          "else the time of signing): a host refuses a package older than one it installed. --verify checks\n"
          "that signature against a public key (64 hex digits, or the file `korva keygen` wrote).",
          {},
          0,
          2};
}

int updatePackCommand(int argc, char** argv) {
  // An empty string means that the flag was not given. The callbacks below write into these, so
  // they must outlive parseArgs().
  std::string listPackage, keyFile, verifyPackage, publicKey, version;
  CommandUsage usage = updatePackUsage();
  auto into = [](std::string& out) {
    // The capture refers to the caller's string, not to the parameter, so the callback stays valid
    // after into() has returned.
    return [&out](const char* v) { return (out = v, std::string()); };
  };
  usage.flags = {
      {"--list", "PACKAGE", "list a package's records", into(listPackage)},
      {"--sign", "KEYFILE", "sign with an Ed25519 private key (PEM)", into(keyFile)},
      {"--verify", "PACKAGE", "check a package's signature (needs --key)", into(verifyPackage)},
      {"--key", "PUBLIC", "the public key for --verify", into(publicKey)},
      {"--version", "N", "the version --sign binds the package to (default: the time in seconds)",
       into(version)},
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
    if (!version.empty() && keyFile.empty()) return usageError(usage, "--version needs --sign");
    // A key that can't sign (or a bad version) must fail before a package is written.
    if (!keyFile.empty()) host::checkUpdatePrivateKey(keyFile);
    // Worked out once, before the write, so that the signature and the printed message carry the
    // same number. The 0 is not used when nothing is signed.
    const std::uint64_t signAs = keyFile.empty() ? 0 : signingVersion(version);
    // One name together with a key signs a package that already exists. One name without a key
    // goes on to the count check below.
    if (positional.size() == 1 && !keyFile.empty()) {
      host::signUpdatePackage(positional[0], keyFile, signAs);
      std::printf("update-pack: signed %s as version %llu -> %s.sig\n", positional[0].c_str(),
                  static_cast<unsigned long long>(signAs), positional[0].c_str());
      return 0;
    }
    if (positional.size() != 2) return usageError(usage, "needs a folder and a package");
    // The package's folder is made when missing, as for every file the tools write.
    std::error_code ec;
    // A bare name such as "game.pack" has an empty parent path, and then there is no folder to
    // make.
    if (std::filesystem::path folder = std::filesystem::path(positional[1]).parent_path(); !folder.empty())
      std::filesystem::create_directories(folder, ec);
    ProgressLine progress;
    // The lambda refers to the one progress object, so the last step shown is remembered from call
    // to call even if the callback is copied.
    host::UpdatePackSummary summary = host::writeUpdatePackage(
        positional[0], positional[1], [&](const host::UpdatePackProgress& p) { progress(p); });
    std::printf("update-pack: wrote %zu files (%llu bytes) to %s\n", summary.files,
                static_cast<unsigned long long>(summary.bytes), positional[1].c_str());
    // The signature is made over the finished file, so it has to come after the write.
    if (!keyFile.empty()) {
      host::signUpdatePackage(positional[1], keyFile, signAs);
      std::printf("update-pack: signed %s as version %llu -> %s.sig\n", positional[1].c_str(),
                  static_cast<unsigned long long>(signAs), positional[1].c_str());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva update-pack: %s\n", e.what());
    return 1;
  }
}

}  // namespace korva::tools
