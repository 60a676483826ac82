/*
 * Makes a key pair and puts its halves into two new files, the private one first and readable only
 * by its owner. Failures travel as exceptions from the file writer to the command, which prints
 * them and returns 1. If the second file fails, the first one stays.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/scriptlib/UpdateSignature.h"
#include "tools/korva/Commands.h"

namespace korva::tools {

namespace {
// Writes a new file (never replacing one) with the given permissions, making its folder when missing.
void writeNewFile(const std::string& path, const std::string& content, mode_t mode) {
  std::error_code ec;
  // A bare file name has an empty parent path, so there is no folder to make.
  if (std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty())
    std::filesystem::create_directories(folder, ec);
  // O_EXCL makes the check for an existing file and its creation one step, so a file that appears
  // in between is not overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0)
    throw std::runtime_error("Failed to write '" + path + "': " +
                             (errno == EEXIST ? std::string("it already exists") : std::strerror(errno)));
  // A write that stores fewer bytes than asked counts as a failure too, and the partial file is
  // removed.
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // close stands first in the expression so that it runs even after a failed write.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    throw std::runtime_error("Failed to write '" + path + "': " + std::strerror(errno));
  }
}
}  // namespace

CommandUsage keygenUsage() {
  return {"keygen", "<private> <public>", "Make an Ed25519 key pair for signing update packages.",
          "Writes the private key as PEM (PKCS#8, for `korva update-pack --sign`) and the public key as 64\n"
          "hex digits (for -DKORVA_UPDATE_PUBLIC_KEY=... or `korva run --update-public-key`). Existing files\n"
          "are never replaced.",
          {}, 2, 2};
}

int keygenCommand(int argc, char** argv) {
  CommandUsage usage = keygenUsage();
  std::vector<std::string> args;
  if (Parsed p = parseArgs(usage, argc, argv, args); p != Parsed::Ok) return exitCodeOf(p);
  try {
    host::UpdateKeyPair keys = host::generateUpdateKeyPair();
    std::string privatePath = args[0], publicPath = args[1];
    // Checked before anything is written, so that an existing public file does not leave a new
    // private key behind without its partner.
    if (::access(publicPath.c_str(), F_OK) == 0)
      throw std::runtime_error("Failed to write '" + publicPath + "': it already exists");
    writeNewFile(privatePath, keys.privatePem, 0600);
    writeNewFile(publicPath, keys.publicHex + "\n", 0644);
    std::printf("keygen: private key in %s (keep it secret), public key in %s\n", privatePath.c_str(),
                publicPath.c_str());
    std::printf("keygen: build the host with -DKORVA_UPDATE_PUBLIC_KEY=%s\n", keys.publicHex.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva keygen: %s\n", e.what());
    return 1;
  }
}

}  // namespace korva::tools
