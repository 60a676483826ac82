#include "host/scriptlib/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/Messages.h"

namespace korva::host {

struct FileStream::Opened {};

namespace {
std::runtime_error openError(const std::string& path, const std::string& reason) {
  return std::runtime_error(msg::format(msg::kOpenFileStream, {path, reason}));
}
}  // namespace

std::shared_ptr<FileStream> FileStream::open(const std::string& path, int fileMode, int fileAccess) {
  if (fileMode < 1 || fileMode > 6) throw openError(path, "unknown file mode " + std::to_string(fileMode));
  if (fileAccess < 1 || fileAccess > 3)
    throw openError(path, "unknown file access " + std::to_string(fileAccess));
  auto mode = static_cast<Mode>(fileMode);
  auto access = static_cast<Access>(fileAccess);
  bool writes = access != Access::Read;
  if (!writes &&
      (mode == Mode::CreateNew || mode == Mode::Create || mode == Mode::Truncate || mode == Mode::Append))
    throw openError(path, "file mode " + std::to_string(fileMode) + " needs write access");
  if (mode == Mode::Append && access != Access::Write)
    throw openError(path, "file mode 6 (append) allows write access only");

  int flags = O_CLOEXEC | (access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR);
  switch (mode) {
    case Mode::CreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case Mode::Create:
      flags |= O_CREAT | O_TRUNC;
      break;
    case Mode::Open:
      break;
    case Mode::OpenOrCreate:
    case Mode::Append:
      flags |= O_CREAT;
      break;
    case Mode::Truncate:
      flags |= O_TRUNC;
      break;
  }
  FileDescriptor fd(::open(path.c_str(), flags, 0666));
  if (!fd) throw openError(path, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) throw openError(path, "it is a folder");
  auto stream = std::make_shared<FileStream>(Opened{}, path, std::move(fd), access, mode == Mode::Append);
  if (stream->m_append) stream->m_appendStart = stream->Seek(0, 2);
  return stream;
}

FileStream::FileStream(const Opened&, std::string path, FileDescriptor fd, Access access, bool append)
    : m_path(std::move(path)), m_fd(std::move(fd)), m_access(access), m_append(append) {}

void FileStream::fail(const char* operation, const std::string& reason) const {
  throw std::runtime_error(msg::format(msg::kFileStream, {operation, m_path, reason}));
}

void FileStream::check(const char* operation, bool needRead, bool needWrite) const {
  if (!m_open) fail(operation, "the stream is closed");
  if (needRead && !CanRead()) fail(operation, "the stream was not opened for reading");
  if (needWrite && !CanWrite()) fail(operation, "the stream was not opened for writing");
}

std::int64_t FileStream::Length() const {
  check("measure", false, false);
  struct stat st {};
  if (::fstat(m_fd.get(), &st) != 0) fail("measure", std::strerror(errno));
  return st.st_size;
}

std::int64_t FileStream::Position() const {
  check("read the position of", false, false);
  off_t pos = ::lseek(m_fd.get(), 0, SEEK_CUR);
  if (pos < 0) fail("read the position of", std::strerror(errno));
  return pos;
}

std::int64_t FileStream::Seek(std::int64_t offset, int origin) {
  check("seek", false, false);
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) fail("seek", "unknown origin " + std::to_string(origin));
  off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? Position() : Length();
  std::int64_t target = base + offset;
  if (target < 0) fail("seek", "the position would be before the start of the file");
  if (m_append && target < m_appendStart) fail("seek", "an append stream cannot move before its start");
  off_t pos = ::lseek(m_fd.get(), target, SEEK_SET);
  if (pos < 0) fail("seek", std::strerror(errno));
  return pos;
}

std::vector<std::uint8_t> FileStream::Read(std::int64_t count) {
  check("read", true, false);
  if (count < 0) fail("read", "the count is negative");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
  std::size_t have = 0;
  while (have < out.size()) {
    ssize_t r = ::read(m_fd.get(), out.data() + have, out.size() - have);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fail("read", std::strerror(errno));
    if (r == 0) break;
    have += static_cast<std::size_t>(r);
  }
  out.resize(have);
  return out;
}

void FileStream::Write(const std::vector<std::uint8_t>& bytes) {
  check("write", false, true);
  if (!writeFully(m_fd.get(), bytes.data(), bytes.size())) fail("write", std::strerror(errno));
}

void FileStream::SetLength(std::int64_t length) {
  check("set the length of", false, true);
  if (length < 0) fail("set the length of", "the length is negative");
  if (::ftruncate(m_fd.get(), length) != 0) fail("set the length of", std::strerror(errno));
}

void FileStream::Flush() {
  check("flush", false, false);
  // Writes go straight to the file; nothing is buffered here.
}

void FileStream::Close() {
  if (!m_open) return;
  m_open = false;
  if (!m_fd.close()) fail("close", std::strerror(errno));
}

}  // namespace korva::host
