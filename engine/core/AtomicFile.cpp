/*
 * Writes a complete temporary file, flushes it and renames it over the target, so a reader of the
 * path sees either the old contents or the new.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace korva {

bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  // A bare file name has no folder to make.
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      error = ec.message();
      return false;
    }
  }
  static std::atomic<unsigned> counter{0};
  // The process id and counter keep concurrent writers apart; staying in the target's folder
  // matters because rename can't cross file systems.
  std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  auto fail = [&](int err, bool open) {
    // The error code arrives by value because close and unlink may change errno.
    error = std::strerror(err);
    if (open) ::close(fd);
    ::unlink(temp.c_str());
    return false;
  };
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the loop resumes at done.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno, true);
    if (n == 0) return fail(ENOSPC, true);
    done += size_t(n);
  }
  // A full disk may only show at the flush or the close.
  if (::fsync(fd) != 0) return fail(errno, true);
  // Passes false because the descriptor must not be closed twice.
  if (::close(fd) != 0) return fail(errno, false);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno, false);
  return true;
}

bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error) {
  return writeFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                             error);
}

}  // namespace korva
