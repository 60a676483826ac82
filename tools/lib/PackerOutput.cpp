#include "tools/lib/PackerOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "tools/lib/Packer.h"

namespace korva::tools::packer {

namespace {

// The buffer every byte of a bundle passes through: large enough that a read or write call moves a
// meaningful amount, small enough that several bundles built at once stay well within memory.
constexpr size_t kBufferSize = 1 << 20;

// Reads up to n bytes at the file offset; -1 with errno on failure.
ssize_t readAt(int fd, void* to, size_t n, uint64_t at) {
  while (true) {
    ssize_t got = ::pread(fd, to, n, off_t(at));
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Reads exactly n bytes at the offset; false at an error or a short file.
bool readFully(int fd, char* to, size_t n, uint64_t at) {
  for (size_t done = 0; done < n;) {
    ssize_t got = readAt(fd, to + done, n - done, at + done);
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

}  // namespace

BundleOutput::BundleOutput(std::filesystem::path target) : m_target(std::move(target)) {
  std::error_code ec;
  if (m_target.has_parent_path()) std::filesystem::create_directories(m_target.parent_path(), ec);
  if (ec) throw PackError("Failed to write '" + m_target.string() + "': " + ec.message());
  static std::atomic<unsigned> counter{0};
  m_temp = m_target.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  m_fd = ::open(m_temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (m_fd < 0) throw PackError("Failed to write '" + m_target.string() + "': " + std::strerror(errno));
  m_buffer = std::make_unique<char[]>(kBufferSize);
}

BundleOutput::~BundleOutput() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
}

void BundleOutput::fail(int err) {
  throw PackError("Failed to write '" + m_target.string() + "': " + std::strerror(err));
}

void BundleOutput::flush() {
  for (size_t done = 0; done < m_used;) {
    ssize_t n = ::write(m_fd, m_buffer.get() + done, m_used - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) fail(ENOSPC);
    done += size_t(n);
  }
  m_used = 0;
}

void BundleOutput::write(const void* data, size_t n) {
  m_sum.add(data, n);
  m_size += n;
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    if (m_used == kBufferSize) flush();
    size_t take = std::min(n, kBufferSize - m_used);
    std::memcpy(m_buffer.get() + m_used, p, take);
    m_used += take;
    p += take;
    n -= take;
  }
}

void BundleOutput::copyFile(const std::string& source, uint64_t size) {
  auto failRead = [&](const std::string& why) { return PackError("Failed to read '" + source + "': " + why); };
  int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw failRead(std::strerror(errno));
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  uint64_t done = 0;
  bool grew = false;
  // Read straight into the buffer, hashing what each read brought.
  while (true) {
    if (m_used == kBufferSize) flush();
    // One byte past the expected size tells a file that grew since it was listed.
    size_t want = size_t(std::min<uint64_t>(kBufferSize - m_used, size - done + 1));
    ssize_t got = readAt(fd, m_buffer.get() + m_used, want, done);
    if (got < 0) {
      int err = errno;
      ::close(fd);
      throw failRead(std::strerror(err));
    }
    if (got == 0) break;
    if (done + uint64_t(got) > size) {
      grew = true;
      break;
    }
    m_sum.add(m_buffer.get() + m_used, size_t(got));
    m_used += size_t(got);
    m_size += uint64_t(got);
    done += uint64_t(got);
  }
  ::close(fd);
  if (done != size || grew)
    throw failRead("it changed while being packed (" + std::to_string(size) + " bytes when listed, now " +
                   (grew ? "more" : std::to_string(done)) + "); pack again");
}

bool BundleOutput::sameAsTarget() {
  int old = ::open(m_target.c_str(), O_RDONLY | O_CLOEXEC);
  if (old < 0) return false;
  struct stat st {};
  bool same = ::fstat(old, &st) == 0 && uint64_t(st.st_size) == m_size;
  // The checksum fields first (a changed bundle almost always differs there), then every byte.
  char a[8], b[8];
  same = same && readFully(old, a, 8, bundleformat::kChecksumOffset) &&
         readFully(m_fd, b, 8, bundleformat::kChecksumOffset) && std::memcmp(a, b, 8) == 0;
  std::unique_ptr<char[]> other;
  if (same) other = std::make_unique<char[]>(kBufferSize);
  for (uint64_t at = 0; same && at < m_size; at += kBufferSize) {
    size_t n = size_t(std::min<uint64_t>(kBufferSize, m_size - at));
    same = readFully(old, m_buffer.get(), n, at) && readFully(m_fd, other.get(), n, at) &&
           std::memcmp(m_buffer.get(), other.get(), n) == 0;
  }
  ::close(old);
  return same;
}

bool BundleOutput::commit() {
  flush();
  m_checksum = m_sum.digest();
  uint8_t field[8];
  for (int i = 0; i < 8; ++i) field[i] = uint8_t(m_checksum >> (8 * i));
  if (::pwrite(m_fd, field, sizeof field, bundleformat::kChecksumOffset) != ssize_t(sizeof field)) fail(errno);
  if (sameAsTarget()) return false;  // the destructor removes the temporary file
  // A full disk may only show at the flush or the close.
  if (::fsync(m_fd) != 0) fail(errno);
  int closed = ::close(m_fd);
  m_fd = -1;
  if (closed != 0) fail(errno);
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) fail(errno);
  m_temp.clear();
  return true;
}

}  // namespace korva::tools::packer
