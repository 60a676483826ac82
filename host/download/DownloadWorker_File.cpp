// The download worker's response checks, its file (restarts, validators, flushing) and its end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/download/DownloadSteps.h"

namespace korva::host::download {

// True when the response announces more bytes than the total: its length, or the end of its range.
bool Worker::announcedTooLong(CURL* easy, long status) const {
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (status != 206) return length > m_total;
  // "bytes S-E/L"
  std::string_view range = m_contentRange;
  const auto digits = range.find_first_of("0123456789");
  if (digits == std::string_view::npos) return false;
  const long long first = std::strtoll(range.data() + digits, nullptr, 10);
  if (length >= 0 && first + length > m_total) return true;
  const auto slash = range.find('/');
  if (slash == std::string_view::npos || slash + 1 >= range.size() || range[slash + 1] == '*') return false;
  return std::strtoll(range.data() + slash + 1, nullptr, 10) > m_total;
}

bool Worker::checkResponse(CURL* easy) {
  m_responseChecked = true;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) {
    m_stop = Stop::Status;
    return false;
  }
  if (announcedTooLong(easy, status)) {
    m_stop = Stop::TooLong;
    return false;
  }
  if (status == 206) {
    // "bytes S-E/L": S must be where the file ends, else the answer is not the continuation.
    long long first = -1;
    std::string_view range = m_contentRange;
    auto pos = range.find_first_of("0123456789");
    if (range.find("bytes") != std::string_view::npos && pos != std::string_view::npos)
      first = std::strtoll(range.data() + pos, nullptr, 10);
    if (first == m_offset && m_offset > 0) return true;
    if (!restartFile()) return false;
    if (first != 0) {
      m_stop = Stop::BadRange;
      return false;
    }
  } else if (!restartFile()) {
    // The whole resource came back: it replaces the partial content instead of following it.
    return false;
  }
  // This response starts the file: its validator decides whether a later resume may follow it.
  m_responseStart = 0;
  return saveValidator();
}

bool Worker::restartFile() {
  if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
    m_writeErrno = errno;
    m_stop = Stop::WriteFailed;
    return false;
  }
  m_offset = 0;
  return true;
}

// Keeps the response's strong ETag, else its Last-Modified, beside the file (written whole, then
// renamed into place); without either, no validator file remains.
bool Worker::saveValidator() {
  const std::string path = validatorPath(m_req.path);
  std::string validator = !m_etag.empty() && !m_etag.starts_with("W/") ? m_etag : m_lastModified;
  if (validator.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return true;
  }
  const std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, validator.data(), validator.size()) == ssize_t(validator.size());
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  m_writeErrno = errno;
  ::unlink(temp.c_str());
  m_stop = Stop::WriteFailed;
  return false;
}

std::string Worker::loadValidator() const {
  int fd = ::open(validatorPath(m_req.path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[512];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0 || n == ssize_t(sizeof buffer)) return {};
  std::string validator(buffer, std::size_t(n));
  // Only a header value is sent back: no line breaks.
  if (validator.find_first_of("\r\n") != std::string::npos) return {};
  return validator;
}

bool Worker::flush() {
  if (m_used == 0) return true;
  if (stopRequested()) {
    // A chunk that was read while the transfer was being stopped is dropped.
    m_used = 0;
    m_stop = Stop::Abandoned;
    return false;
  }
  const char* p = m_buffer.get();
  size_t left = m_used;
  while (left > 0) {
    ssize_t n = ::write(m_fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      m_writeErrno = errno;
      m_stop = Stop::WriteFailed;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  m_offset += static_cast<std::int64_t>(m_used);
  m_used = 0;
  m_t->progress.store(static_cast<float>(m_offset) / static_cast<float>(m_total));
  const auto bytes = static_cast<std::int32_t>(m_offset);
  m_t->m_nDownLoadBytes.store(bytes);
  if (m_t->hasProgressCallBack.load()) {
    // The main thread's queue logs what a callback throws and goes on with the frame.
    MainThread::post([weak = std::weak_ptr<CallBacks>(m_callBacks), bytes] {
      auto callBacks = weak.lock();
      if (!callBacks || !callBacks->progress) return;
      auto fn = callBacks->progress;  // the callback may replace itself
      (*fn)(bytes);
    });
  }
  return true;
}

void Worker::fileFailed(std::string_view operation, int error) {
  postLog(LogType::Error,
          "Failed to " + std::string(operation) + " '" + m_req.path + "': " + std::strerror(error));
  fail(Failure::File);
}

void Worker::fail(Failure failure) {
  // The file is closed first, keeping what was written, so a later download resumes from it.
  closeFile();
  if (failure == Failure::None || m_failed) return;
  m_failed = true;
  MainThread::post([weak = std::weak_ptr<CallBacks>(m_callBacks), failure] {
    Log::info("下载失败" + std::string(failureName(failure)));
    auto callBacks = weak.lock();
    if (!callBacks || !callBacks->error) return;
    auto fn = callBacks->error;
    (*fn)();
  });
}

void Worker::publishEnd() {
  // Through the same queue as the callbacks, after all of them: a script that sees isDone (or the
  // final isStop) has already heard every progress and error callback of the transfer.
  const bool done = m_complete && !m_failed;
  MainThread::post([t = m_t, done] {
    if (t->stopRequested.load()) return;  // Clear already published its own end state
    t->isDone.store(done);
    t->isStop.store(true);
  });
}

void Worker::end() {
  // The last reference to the callbacks is dropped on the main thread, behind everything posted.
  MainThread::post([callBacks = std::move(m_callBacks)] {});
  std::lock_guard lock(m_t->endMutex);
  m_t->ended = true;
  m_t->endSignal.notify_all();
}

}  // namespace korva::host::download
