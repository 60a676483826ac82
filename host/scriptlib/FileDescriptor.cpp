#include "host/scriptlib/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace korva::host {

void FileDescriptor::reset(int fd) {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
}

bool FileDescriptor::close() {
  if (m_fd < 0) return true;
  int rc = ::close(std::exchange(m_fd, -1));
  return rc == 0 || errno == EINTR;
}

FileDescriptor openRegularFile(const char* path, bool& notRegular) {
  notRegular = false;
  FileDescriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fd;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    notRegular = true;
    errno = EINVAL;
    return {};
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool writeFully(int fd, const void* data, std::size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

long long copyFileRange(int in, unsigned long long* inOffset, int out, unsigned long long n) {
  unsigned long long done = 0;
  bool kernelCopy = true;
  std::unique_ptr<char[]> buffer;
  constexpr std::size_t kChunk = 1 << 20;
  while (done < n) {
    std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(n - done, kChunk));
    if (kernelCopy) {
      off64_t off = static_cast<off64_t>(*inOffset);
      ssize_t c = ::copy_file_range(in, &off, out, nullptr, want, 0);
      if (c >= 0) {
        if (c == 0) break;
        *inOffset = static_cast<unsigned long long>(off);
        done += static_cast<unsigned long long>(c);
        continue;
      }
      if (errno == EINTR) continue;
      // Not supported between these files (other file systems, old kernels): copy through memory.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM &&
          errno != ETXTBSY)
        return -1;
      kernelCopy = false;
    }
    if (!buffer) buffer = std::make_unique<char[]>(kChunk);
    ssize_t r = ::pread(in, buffer.get(), want, static_cast<off_t>(*inOffset));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    if (!writeFully(out, buffer.get(), static_cast<std::size_t>(r))) return -1;
    *inOffset += static_cast<unsigned long long>(r);
    done += static_cast<unsigned long long>(r);
  }
  return static_cast<long long>(done);
}

}  // namespace korva::host
