// Reading and replacing the packer's files: every read and write goes through these two.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/AtomicFile.h"
#include "tools/lib/PackerPhases.h"

namespace korva::tools::packer {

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

}  // namespace korva::tools::packer
