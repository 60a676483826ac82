/*
 * Serves reads at an offset from either an open file descriptor or a byte vector. openFileSource
 * checks the file and hands its descriptor to a FileSource, which closes it when destroyed;
 * memorySource moves the vector into a MemorySource. Neither read moves a shared position, so one
 * call does not depend on where another left off.
 */
#include "engine/core/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korva {

namespace {
class FileSource : public ByteSource {
 public:
  FileSource(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
  ~FileSource() override { ::close(m_fd); }
  uint64_t size() const override { return m_size; }
  // pread may return fewer bytes than asked, so the loop goes on until n is 0: a 100-byte read
  // that gets 60 asks next for 40 at offset + 60. Reaching the end of the file early is a failure,
  // and dst may then be partly filled.
  bool read(uint64_t offset, void* dst, size_t n) const override {
    auto* p = static_cast<char*>(dst);
    while (n > 0) {
      ssize_t got = ::pread(m_fd, p, n, off_t(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      p += got;
      n -= size_t(got);
      offset += uint64_t(got);
    }
    return true;
  }

 private:
  int m_fd;
  uint64_t m_size;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  uint64_t size() const override { return m_bytes.size(); }
  bool read(uint64_t offset, void* dst, size_t n) const override {
    // Comparing n with the bytes left avoids the sum offset + n, which could wrap around.
    if (offset > m_bytes.size() || n > m_bytes.size() - offset) return false;
    if (n) std::memcpy(dst, m_bytes.data() + offset, n);
    return true;
  }

 private:
  std::vector<uint8_t> m_bytes;
};
}  // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FileSource>(fd, uint64_t(st.st_size));
}

std::unique_ptr<ByteSource> memorySource(std::vector<uint8_t> bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

}  // namespace korva
