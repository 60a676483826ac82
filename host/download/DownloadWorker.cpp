/*
 * Carries out one HTTP download on a worker thread, resuming whatever part of the file is already
 * on disk. Worker::run opens the file, asks the server for the length when no total was given, and
 * then requests the bytes from the file's end onward. Both requests go through perform, which
 * drives the shared multi handle while onHeader and onBody collect the response. The callbacks
 * leave their reason for stopping in m_stop, and transfer turns it into a reported failure or a
 * finished file. The file, the multi handle, the published state and the end signal are then dealt
 * with in that order.
 */
#include "host/download/DownloadWorker.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "host/download/DownloadFailure.h"
#include "host/download/DownloadSteps.h"

namespace korva::host {

HttpDownLoad::Transfer::~Transfer() {
  releaseMulti();
}

// The mutex keeps the worker from cleaning up the handle between the check and the wakeup. Before
// DownLoad and after releaseMulti there is no handle, and the call does nothing.
void HttpDownLoad::Transfer::wake() {
  std::lock_guard lock(multiMutex);
  if (multi) curl_multi_wakeup(multi);
}

// Runs when the worker ends and again in the destructor; the null left by the first call makes the
// second one harmless.
void HttpDownLoad::Transfer::releaseMulti() {
  std::lock_guard lock(multiMutex);
  if (multi) curl_multi_cleanup(multi);
  multi = nullptr;
}

namespace download {

void Worker::run() {
  if (!stopRequested()) {
    if (!createFolder() || !openFile()) {
      fail(Failure::File);
    } else {
      // A total of 0 means unknown, so the server is asked first. requestLength reports its own
      // failures, which is why a false result needs no branch here.
      m_total = m_req.total;
      if (m_total != 0 || requestLength()) {
        // A file longer than the total is not this resource: it starts again.
        if (m_offset > m_total && !restartFile()) {
          // restartFile merely records the error, so it is reported here. When it succeeds it sets
          // m_offset to 0 and the chain goes on: a 1500-byte file with a total of 1000 is emptied
          // and then fetched from byte 0.
          fileFailed("write file", m_writeErrno);
        } else if (m_offset == m_total) {
          m_t->progress.store(1.0f);
          m_complete = true;
        } else if (!stopRequested()) {
          transfer();
        }
      }
    }
  }
  closeFile();
  // The validator serves a later resume, and a complete file has none.
  if (m_complete) {
    std::error_code ignored;
    // A file that existed before this worker stays, even when it is empty.
    std::filesystem::remove(validatorPath(m_req.path), ignored);
  } else if (m_created && m_offset == 0) {
    // Nothing arrived: leave no empty file for a reader to take as the download.
    std::error_code ignored;
    std::filesystem::remove(m_req.path, ignored);
    std::filesystem::remove(validatorPath(m_req.path), ignored);
  }
  // Connections close with the multi handle, now, not when the object is collected.
  m_t->releaseMulti();
  // end must come last: it gives up m_callBacks, which fail still needs, and sets the signal on
  // which other threads may join this one.
  publishEnd();
  end();
}

bool Worker::createFolder() {
  std::filesystem::path folder = std::filesystem::path(m_req.path).parent_path();
  // A bare file name has no parent folder to create.
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    postLog(LogType::Error, "Failed to create folder '" + folder.string() + "': " + ec.message());
    return false;
  }
  return true;
}

bool Worker::openFile() {
  // O_EXCL reveals whether this worker made the file, which later decides if run may delete it. An
  // existing file is opened without truncation, since its content is the part to resume from.
  m_fd = ::open(m_req.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  m_created = m_fd >= 0;
  if (m_fd < 0 && errno == EEXIST) m_fd = ::open(m_req.path.c_str(), O_RDWR | O_CLOEXEC);
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::lseek(m_fd, st.st_size, SEEK_SET) < 0) {
    const char* reason = m_fd >= 0 && !S_ISREG(st.st_mode) ? "not a regular file" : std::strerror(errno);
    postLog(LogType::Error, "Failed to open file '" + m_req.path + "': " + reason);
    closeFile();
    return false;
  }
  // The descriptor now stands at the file's end, so flush appends. m_offset and the file position
  // have to stay in step from here on.
  m_offset = st.st_size;
  return true;
}

// Resetting the descriptor allows repeated calls: fail closes the file early and run closes it
// again.
void Worker::closeFile() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

CURL* Worker::newHandle() {
  CURL* easy = curl_easy_init();
  if (!easy) return nullptr;
  m_curlError[0] = 0;
  curl_easy_setopt(easy, CURLOPT_URL, m_req.url.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a process with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_curlError);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // https in any letter case is TLS with the peer's certificate and host name checked.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!m_req.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, m_req.caFile.c_str());
  // An error status ends the request before its body could reach the file.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Worker::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  return easy;
}

bool Worker::requestLength() {
  CURL* easy = newHandle();
  if (!easy) {
    postLog(LogType::Error, "Failed to read the length of '" + m_req.url + "': no request handle");
    fail(Failure::Protocol);
    return false;
  }
  curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  CURLcode code = perform(easy, {kDefaultResponseTimeOut, kDefaultReadTimeOut});
  // Stays -1 when the server announces no length, which becomes NoLength below. It must be read
  // before the handle is cleaned up.
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  std::string reason = m_curlError[0] ? std::string(m_curlError) : curl_easy_strerror(code);
  curl_easy_cleanup(easy);

  // A requested stop is not a failure, so nothing is logged and no error callback runs.
  if (m_stop == Stop::Abandoned) return false;
  // The timeout is tested apart from the code because perform returns CURLE_OK when its own
  // deadline ends the request.
  if (m_stop == Stop::TimedOut || code != CURLE_OK) {
    if (m_stop == Stop::TimedOut) reason = "no answer in time";
    postLog(LogType::Error, "Failed to read the length of '" + m_req.url + "': " + reason);
    fail(m_stop == Stop::TimedOut ? Failure::Timeout : failureOf(code));
    return false;
  }
  if (length < 0) {
    fail(Failure::NoLength);
    return false;
  }
  m_total = length;
  return true;
}

void Worker::transfer() {
  CURL* easy = newHandle();
  if (!easy) {
    fail(Failure::Protocol);
    return;
  }
  // With 400 bytes on disk this is "400-", the rest of the resource; a new file asks for "0-".
  std::string range = std::to_string(m_offset) + "-";
  curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
  // The server sends the continuation only while the resource is the one that started the file;
  // otherwise it answers with the whole resource, which replaces the partial content.
  curl_slist* headers = nullptr;
  if (m_offset > 0) {
    if (std::string validator = loadValidator(); !validator.empty())
      headers = curl_slist_append(headers, ("If-Range: " + validator).c_str());
  }
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kCurlReadSize);

  m_buffer = std::make_unique_for_overwrite<char[]>(HttpDownLoad::kBufferSize);
  // Marks where to cut the file back if this response proves too long. checkResponse sets it to 0
  // when the response replaces the file.
  m_responseStart = m_offset;
  Limits limits{kDefaultResponseTimeOut, kDefaultReadTimeOut};
  if (m_req.timeOut > 0) limits.response = std::chrono::milliseconds(m_req.timeOut);
  if (m_req.readWriteTimeOut > 0) limits.read = std::chrono::milliseconds(m_req.readWriteTimeOut);

  CURLcode code = perform(easy, limits);
  // A response without a body never reaches onBody, so its status and range are checked here,
  // before m_stop is examined.
  if (code == CURLE_OK && m_stop == Stop::None && !m_responseChecked) checkResponse(easy);
  curl_easy_cleanup(easy);
  // libcurl does not copy the list, so it has to outlive the request.
  curl_slist_free_all(headers);
  m_buffer.reset();

  // m_stop goes before the libcurl code: a callback that refuses data makes libcurl report a plain
  // write error, which would hide the real cause.
  switch (m_stop) {
    case Stop::Abandoned:
      return;
    case Stop::ReachedTotal:
      break;
    case Stop::WriteFailed:
      fileFailed("write file", m_writeErrno);
      return;
    case Stop::TooLong:
      // A response that brings more than the total is not the expected resource: none of its bytes stay.
      if (::ftruncate(m_fd, m_responseStart) != 0) {
        fileFailed("write file", errno);
        return;
      }
      // A response that began at 400 of 1000 leaves the count at 400 and progress at 0.4. The cut
      // has to precede fail, which closes the file.
      m_offset = m_responseStart;
      m_t->m_nDownLoadBytes.store(static_cast<std::int32_t>(m_offset));
      m_t->progress.store(static_cast<float>(m_offset) / static_cast<float>(m_total));
      fail(Failure::Length);
      return;
    case Stop::Status:
      fail(Failure::Status);
      return;
    case Stop::BadRange:
      fail(Failure::Range);
      return;
    case Stop::TimedOut:
      fail(Failure::Timeout);
      return;
    case Stop::None:
      // A body that ends before the total ends the transfer without an error.
      if (Failure f = failureOf(code); f != Failure::None) {
        fail(f);
        return;
      }
      break;
  }
  m_complete = m_offset == m_total;
}

// Drives one request until it finishes, m_stop is set or a deadline passes. A caller must look at
// m_stop as well as the result, which stays CURLE_OK if the loop ends before libcurl does.
CURLcode Worker::perform(CURL* easy, Limits limits) {
  m_stop = Stop::None;
  m_responseSeen = false;
  m_responseChecked = false;
  m_contentRange.clear();
  m_easy = easy;
  const Clock::time_point start = Clock::now();
  CURLcode result = CURLE_OK;
  CURLM* multi = m_t->multi;  // only the worker cleans it up, after this
  curl_multi_add_handle(multi, easy);
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
    bool done = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        result = msg->data.result;
        done = true;
      }
    }
    // What arrives while the connection has more at once is one read, up to the buffer's room: a read
    // of the socket would return all of it.
    if (!done && m_stop == Stop::None && m_used > 0 && m_used + kCurlReadSize <= HttpDownLoad::kBufferSize) {
      int ready = 0;
      if (curl_multi_poll(multi, nullptr, 0, 0, &ready) == CURLM_OK && ready > 0 && !stopRequested()) continue;
    }
    // ReachedTotal still needs this flush, as the last bytes may be in the buffer. A failed write
    // replaces it with WriteFailed, so the download is not taken as complete.
    if (m_stop == Stop::None || m_stop == Stop::ReachedTotal) flush();
    if (m_stop == Stop::None && stopRequested()) m_stop = Stop::Abandoned;
    if (done || m_stop != Stop::None) break;

    const Clock::time_point now = Clock::now();
    // Until the response headers arrive, one limit counted from the start covers connecting and
    // redirects. After that the deadline moves with the data: with a read limit of 5 s, bytes
    // arriving at 12 s extend it to 17 s.
    const Clock::time_point deadline = m_responseSeen ? m_lastData + limits.read : start + limits.response;
    if (now >= deadline) {
      m_stop = Stop::TimedOut;
      break;
    }
    // Rounding up turns a remaining 0.4 ms into 1 ms, where 0 would make the loop spin. The cap of
    // 1000 ms has stopRequested looked at about once a second even without a wake.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long long>(wait, 1000)), nullptr);
  }
  // The easy handle must leave the multi handle before the caller cleans it up. Its connection can
  // stay in the multi handle, so the transfer may reuse the one from the length request.
  curl_multi_remove_handle(multi, easy);
  m_easy = nullptr;
  return result;
}

size_t Worker::onHeader(char* data, size_t size, size_t count, void* self) {
  auto* w = static_cast<Worker*>(self);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim answer) starts over.
    w->m_contentRange.clear();
    w->m_etag.clear();
    w->m_lastModified.clear();
  } else if (hasHeader(line, "content-range:")) {
    w->m_contentRange = headerValue(line, 14);
  } else if (hasHeader(line, "etag:")) {
    w->m_etag = headerValue(line, 5);
  } else if (hasHeader(line, "last-modified:")) {
    w->m_lastModified = headerValue(line, 14);
  } else if (line == "\r\n" || line == "\n") {
    // Redirects that libcurl follows do not count as the response.
    long status = 0;
    curl_easy_getinfo(w->m_easy, CURLINFO_RESPONSE_CODE, &status);
    // A redirect leaves the response deadline running instead of switching to the read limit.
    if (status < 300 || status >= 400) {
      w->m_responseSeen = true;
      w->m_lastData = Clock::now();
    }
  }
  return size * count;
}

size_t Worker::onBody(char* data, size_t size, size_t count, void* self) {
  auto* w = static_cast<Worker*>(self);
  const size_t bytes = size * count;
  if (w->stopRequested()) {
    w->m_stop = Stop::Abandoned;
    return CURL_WRITEFUNC_ERROR;
  }
  if (!w->m_responseChecked && !w->checkResponse(w->m_easy)) return CURL_WRITEFUNC_ERROR;
  w->m_lastData = Clock::now();
  // Computed after checkResponse, which may have emptied the file and set m_offset to 0. With 400
  // bytes written, 100 buffered and a total of 1000, a chunk of 500 fits and one of 501 is
  // TooLong.
  const std::int64_t have = w->m_offset + static_cast<std::int64_t>(w->m_used);
  if (static_cast<std::int64_t>(bytes) > w->m_total - have) {
    w->m_stop = Stop::TooLong;
    return CURL_WRITEFUNC_ERROR;
  }
  size_t done = 0;
  while (done < bytes) {
    // A chunk may fill the buffer partway; the flush makes room for its remainder and has set
    // m_stop if it fails.
    if (w->m_used == HttpDownLoad::kBufferSize && !w->flush()) return CURL_WRITEFUNC_ERROR;
    const size_t n = std::min(bytes - done, HttpDownLoad::kBufferSize - w->m_used);
    std::memcpy(w->m_buffer.get() + w->m_used, data + done, n);
    w->m_used += n;
    done += n;
  }
  // At the total the transfer is over, even when the server would go on.
  if (have + static_cast<std::int64_t>(bytes) == w->m_total) w->m_stop = Stop::ReachedTotal;
  // The chunk is accepted even at the total; perform sees ReachedTotal, flushes and leaves its
  // loop.
  return bytes;
}

void runWorker(std::shared_ptr<Transfer> transfer, std::shared_ptr<CallBacks> callBacks, Request request) {
  Worker(std::move(transfer), std::move(callBacks), std::move(request)).run();
}

// "a/b.zip" gives "a/b.zip.korva-validator", in the same folder as the download.
std::string validatorPath(const std::string& savePath) {
  return savePath + ".korva-validator";
}

}  // namespace download
}  // namespace korva::host
