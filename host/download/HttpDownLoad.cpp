#include "host/download/HttpDownLoad.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace korva::host {

// What the worker shares with the object. The worker owns its own copy of the request, so only the
// atomics here and the multi handle (whose wake-up call is thread-safe) cross threads.
struct HttpDownLoad::Transfer {
  std::atomic<float> progress{0};
  std::atomic<bool> isStop{true};
  std::atomic<bool> isDone{false};
  std::atomic<std::int32_t> m_nDownLoadBytes{0};
  std::atomic<bool> cleared{false};
  std::atomic<bool> hasProgressCallBack{false};

  CURLM* multi = nullptr;

  std::mutex endMutex;
  std::condition_variable endSignal;
  bool ended = false;

  ~Transfer() {
    if (multi) curl_multi_cleanup(multi);
  }
  void wake() {
    if (multi) curl_multi_wakeup(multi);
  }
};

// Touched on the main thread only: posted work finds the callbacks that are current when it runs.
struct HttpDownLoad::CallBacks {
  std::shared_ptr<const ProgressCallBack> progress;
  std::shared_ptr<const ErrorCallBack> error;
};

namespace {

using Clock = std::chrono::steady_clock;
using Transfer = HttpDownLoad::Transfer;
using CallBacks = HttpDownLoad::CallBacks;

constexpr auto kDefaultResponseTimeOut = std::chrono::seconds(60);
constexpr auto kDefaultReadTimeOut = std::chrono::seconds(300);
// Largest single read that libcurl hands over; our own buffer gathers the reads of one wake-up.
constexpr long kCurlReadSize = 512 * 1024;
constexpr long kMaxRedirects = 10;

// Why a transfer failed; the error log line names it.
enum class Failure {
  None,
  NameResolution,
  Connect,
  Certificate,
  Tls,
  Timeout,
  Status,
  Send,
  Receive,
  Range,
  NoLength,
  Protocol,
};

std::string_view failureName(Failure failure) {
  switch (failure) {
    case Failure::None:
      return "None";
    case Failure::NameResolution:
      return "NameResolution";
    case Failure::Connect:
      return "Connect";
    case Failure::Certificate:
      return "Certificate";
    case Failure::Tls:
      return "Tls";
    case Failure::Timeout:
      return "Timeout";
    case Failure::Status:
      return "Status";
    case Failure::Send:
      return "Send";
    case Failure::Receive:
      return "Receive";
    case Failure::Range:
      return "Range";
    case Failure::NoLength:
      return "NoLength";
    case Failure::Protocol:
      return "Protocol";
  }
  return "Protocol";
}

Failure failureOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return Failure::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Failure::NameResolution;
    case CURLE_COULDNT_CONNECT:
      return Failure::Connect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return Failure::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return Failure::Tls;
    case CURLE_OPERATION_TIMEDOUT:
      return Failure::Timeout;
    case CURLE_HTTP_RETURNED_ERROR:
      return Failure::Status;
    case CURLE_SEND_ERROR:
      return Failure::Send;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return Failure::Receive;
    default:
      return Failure::Protocol;
  }
}

std::mutex g_caMutex;
std::string g_caFile;

void postLog(LogType type, std::string message) {
  MainThread::post([type, message = std::move(message)] { Log::write(type, message); });
}

// The worker's side of one transfer: the steps from creating the folder to closing the file.
class Worker {
 public:
  struct Request {
    std::string url, path, caFile;
    std::int64_t total = 0;
    int timeOut = 0, readWriteTimeOut = 0;
  };

  Worker(std::shared_ptr<Transfer> transfer, std::shared_ptr<CallBacks> callBacks, Request request)
      : m_t(std::move(transfer)), m_callBacks(std::move(callBacks)), m_req(std::move(request)) {}

  void run();

 private:
  // Why the worker stopped a request before libcurl finished it.
  enum class Stop { None, Abandoned, ReachedTotal, WriteFailed, Status, BadRange, TimedOut };
  struct Limits {
    Clock::duration response, read;
  };

  bool stopRequested() const { return m_t->isStop.load(); }
  bool createFolder();
  bool openFile();
  void closeFile();
  // Returns false when the worker must end at once (the cause has been reported).
  bool requestLength();
  void transfer();
  CURL* newHandle();
  CURLcode perform(CURL* easy, Limits limits);
  bool checkResponse(CURL* easy);
  bool restartFile();
  bool flush();
  void fail(Failure failure);
  void finish();
  void end();

  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);

  std::shared_ptr<Transfer> m_t;
  std::shared_ptr<CallBacks> m_callBacks;
  Request m_req;

  int m_fd = -1;
  std::int64_t m_offset = 0;
  std::int64_t m_total = 0;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_used = 0;

  CURL* m_easy = nullptr;
  char m_curlError[CURL_ERROR_SIZE] = {};
  Stop m_stop = Stop::None;
  int m_writeErrno = 0;
  bool m_responseSeen = false;
  bool m_responseChecked = false;
  std::string m_contentRange;
  Clock::time_point m_lastData;
};

void Worker::run() {
  if (!stopRequested() && createFolder() && openFile()) {
    m_total = m_req.total;
    if (m_total != 0 || requestLength()) {
      if (m_offset >= m_total) {
        m_t->progress.store(1.0f);
        finish();
      } else if (!stopRequested()) {
        transfer();
      } else {
        finish();
      }
    }
  }
  closeFile();
  end();
}

bool Worker::createFolder() {
  std::filesystem::path folder = std::filesystem::path(m_req.path).parent_path();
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
  m_fd = ::open(m_req.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || ::lseek(m_fd, st.st_size, SEEK_SET) < 0) {
    postLog(LogType::Error, "Failed to open file '" + m_req.path + "': " + std::strerror(errno));
    return false;
  }
  m_offset = st.st_size;
  return true;
}

void Worker::closeFile() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

CURL* Worker::newHandle() {
  CURL* easy = curl_easy_init();
  if (!easy) return nullptr;
  m_curlError[0] = 0;
  curl_easy_setopt(easy, CURLOPT_URL, m_req.url.c_str());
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
    return false;
  }
  curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  CURLcode code = perform(easy, {kDefaultResponseTimeOut, kDefaultReadTimeOut});
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  std::string reason = m_curlError[0] ? std::string(m_curlError) : curl_easy_strerror(code);
  curl_easy_cleanup(easy);

  if (m_stop == Stop::Abandoned) {
    finish();
    return false;
  }
  if (m_stop == Stop::TimedOut) reason = "no answer in time";
  if (m_stop != Stop::None || code != CURLE_OK) {
    postLog(LogType::Error, "Failed to read the length of '" + m_req.url + "': " + reason);
    return false;
  }
  if (length < 0) {
    fail(Failure::NoLength);
    finish();
    return false;
  }
  m_total = length;
  return true;
}

void Worker::transfer() {
  CURL* easy = newHandle();
  if (!easy) {
    fail(Failure::Protocol);
    finish();
    return;
  }
  std::string range = std::to_string(m_offset) + "-";
  curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kCurlReadSize);

  m_buffer = std::make_unique_for_overwrite<char[]>(HttpDownLoad::kBufferSize);
  Limits limits{kDefaultResponseTimeOut, kDefaultReadTimeOut};
  if (m_req.timeOut > 0) limits.response = std::chrono::milliseconds(m_req.timeOut);
  if (m_req.readWriteTimeOut > 0) limits.read = std::chrono::milliseconds(m_req.readWriteTimeOut);

  CURLcode code = perform(easy, limits);
  if (code == CURLE_OK && m_stop == Stop::None && !m_responseChecked) checkResponse(easy);
  curl_easy_cleanup(easy);
  m_buffer.reset();

  switch (m_stop) {
    case Stop::Abandoned:
    case Stop::ReachedTotal:
      finish();
      return;
    case Stop::WriteFailed:
      postLog(LogType::Error, "Failed to write file '" + m_req.path + "': " + std::strerror(m_writeErrno));
      return;
    case Stop::Status:
      fail(Failure::Status);
      break;
    case Stop::BadRange:
      fail(Failure::Range);
      break;
    case Stop::TimedOut:
      fail(Failure::Timeout);
      break;
    case Stop::None:
      fail(failureOf(code));
      break;
  }
  finish();
}

CURLcode Worker::perform(CURL* easy, Limits limits) {
  m_stop = Stop::None;
  m_responseSeen = false;
  m_responseChecked = false;
  m_contentRange.clear();
  m_easy = easy;
  const Clock::time_point start = Clock::now();
  CURLcode result = CURLE_OK;
  curl_multi_add_handle(m_t->multi, easy);
  for (;;) {
    int running = 0;
    if (curl_multi_perform(m_t->multi, &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
    // What arrived during this wake-up is one read.
    if (m_stop == Stop::None || m_stop == Stop::ReachedTotal) flush();
    if (m_stop == Stop::None && stopRequested()) m_stop = Stop::Abandoned;

    bool done = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_t->multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done || m_stop != Stop::None) break;

    const Clock::time_point now = Clock::now();
    const Clock::time_point deadline = m_responseSeen ? m_lastData + limits.read : start + limits.response;
    if (now >= deadline) {
      m_stop = Stop::TimedOut;
      break;
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    curl_multi_poll(m_t->multi, nullptr, 0, static_cast<int>(std::min<long long>(wait, 1000)), nullptr);
  }
  curl_multi_remove_handle(m_t->multi, easy);
  m_easy = nullptr;
  return result;
}

size_t Worker::onHeader(char* data, size_t size, size_t count, void* self) {
  auto* w = static_cast<Worker*>(self);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim answer) starts over.
    w->m_contentRange.clear();
  } else if (line.size() > 14 && strncasecmp(line.data(), "content-range:", 14) == 0) {
    w->m_contentRange.assign(line.substr(14));
  } else if (line == "\r\n" || line == "\n") {
    // Redirects that libcurl follows do not count as the response.
    long status = 0;
    curl_easy_getinfo(w->m_easy, CURLINFO_RESPONSE_CODE, &status);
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
  if (w->m_offset + static_cast<std::int64_t>(w->m_used) >= w->m_total) {
    w->m_stop = Stop::ReachedTotal;
    return CURL_WRITEFUNC_ERROR;
  }
  size_t done = 0;
  while (done < bytes) {
    if (w->m_used == HttpDownLoad::kBufferSize && !w->flush()) return CURL_WRITEFUNC_ERROR;
    const size_t n = std::min(bytes - done, HttpDownLoad::kBufferSize - w->m_used);
    std::memcpy(w->m_buffer.get() + w->m_used, data + done, n);
    w->m_used += n;
    done += n;
  }
  return bytes;
}

bool Worker::checkResponse(CURL* easy) {
  m_responseChecked = true;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) {
    m_stop = Stop::Status;
    return false;
  }
  if (status == 206) {
    // "bytes S-E/L": S must be where the file ends, else the answer is not the continuation.
    long long first = -1;
    std::string_view range = m_contentRange;
    auto pos = range.find_first_of("0123456789");
    if (range.find("bytes") != std::string_view::npos && pos != std::string_view::npos)
      first = std::strtoll(range.data() + pos, nullptr, 10);
    if (first == m_offset) return true;
    if (!restartFile()) return false;
    if (first == 0) return true;
    m_stop = Stop::BadRange;
    return false;
  }
  // The whole resource came back: it replaces the partial content instead of following it.
  return restartFile();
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

void Worker::fail(Failure failure) {
  // The file is closed first, keeping what was written, so a later download resumes from it.
  closeFile();
  if (failure == Failure::None) return;
  MainThread::post([weak = std::weak_ptr<CallBacks>(m_callBacks), failure] {
    Log::info("下载失败" + std::string(failureName(failure)));
    auto callBacks = weak.lock();
    if (!callBacks || !callBacks->error) return;
    auto fn = callBacks->error;
    (*fn)();
  });
}

void Worker::finish() {
  closeFile();
  if (m_t->progress.load() == 1.0f) {
    m_t->isDone.store(true);
    // Clear may have run meanwhile; it wins.
    if (m_t->cleared.load()) m_t->isDone.store(false);
  }
  m_t->isStop.store(true);
}

void Worker::end() {
  // The last reference to the callbacks is dropped on the main thread, behind everything posted.
  MainThread::post([callBacks = std::move(m_callBacks)] {});
  std::lock_guard lock(m_t->endMutex);
  m_t->ended = true;
  m_t->endSignal.notify_all();
}

// Every worker of the process. Workers run on their own; at exit they are stopped and joined so that
// none outlives the engine's globals.
class Workers {
 public:
  static Workers& get() {
    static Workers workers;
    return workers;
  }
  void start(std::shared_ptr<Transfer> transfer, std::shared_ptr<CallBacks> callBacks,
             Worker::Request request) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_running, [](Running& r) {
      std::lock_guard endLock(r.transfer->endMutex);
      if (!r.transfer->ended) return false;
      r.thread.join();
      return true;
    });
    std::thread thread([transfer, callBacks = std::move(callBacks), request = std::move(request)]() mutable {
      Worker(std::move(transfer), std::move(callBacks), std::move(request)).run();
    });
    m_running.push_back({std::move(transfer), std::move(thread)});
  }
  ~Workers() {
    std::lock_guard lock(m_mutex);
    for (auto& r : m_running) {
      r.transfer->isStop.store(true);
      r.transfer->wake();
    }
    for (auto& r : m_running) r.thread.join();
  }

 private:
  struct Running {
    std::shared_ptr<Transfer> transfer;
    std::thread thread;
  };
  std::mutex m_mutex;
  std::vector<Running> m_running;
};

}  // namespace

HttpDownLoad::HttpDownLoad()
    : m_transfer(std::make_shared<Transfer>()), m_callBacks(std::make_shared<CallBacks>()) {}

HttpDownLoad::~HttpDownLoad() = default;

void HttpDownLoad::DownLoad(std::string url, std::string savePath, std::int64_t total, int time,
                            int readWriteTime) {
  if (m_started) {
    throw std::logic_error("Failed to start download '" + url + "': this downloader has already been " +
                           (m_transfer->cleared.load() ? "stopped" : "started"));
  }
  static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  m_transfer->multi = curlReady ? curl_multi_init() : nullptr;
  if (!m_transfer->multi) throw std::runtime_error("Failed to start download '" + url + "': no libcurl");
  m_started = true;

  m_transfer->isStop.store(false);
  m_url = std::move(url);
  m_strSavePath = std::move(savePath);
  m_totalLeng = total;
  m_timeOut = time;
  m_readWriteTimeOut = readWriteTime;

  Worker::Request request{m_url, m_strSavePath, {}, total, time, readWriteTime};
  {
    std::lock_guard lock(g_caMutex);
    request.caFile = g_caFile;
  }
  Workers::get().start(m_transfer, m_callBacks, std::move(request));
}

void HttpDownLoad::SetDownloadProgressCallBack(ProgressCallBack callBack) {
  m_callBacks->progress = callBack ? std::make_shared<const ProgressCallBack>(std::move(callBack)) : nullptr;
  m_transfer->hasProgressCallBack.store(m_callBacks->progress != nullptr);
}

void HttpDownLoad::SetDownloadExceptionCallBack(ErrorCallBack callBack) {
  m_callBacks->error = callBack ? std::make_shared<const ErrorCallBack>(std::move(callBack)) : nullptr;
}

void HttpDownLoad::Clear() {
  m_transfer->cleared.store(true);
  m_transfer->isDone.store(false);
  m_transfer->isStop.store(true);
  m_url.clear();
  m_strSavePath.clear();
  m_callBacks->progress.reset();
  m_callBacks->error.reset();
  m_transfer->hasProgressCallBack.store(false);
  m_transfer->wake();
}

void HttpDownLoad::Destroy() {
  Clear();
  // An object that never ran can no longer be started either.
  m_started = true;
  m_transfer->wake();
}

float HttpDownLoad::progress() const {
  return m_transfer->progress.load();
}

bool HttpDownLoad::isDone() const {
  return m_transfer->isDone.load();
}

bool HttpDownLoad::isStop() const {
  return m_transfer->isStop.load();
}

std::int32_t HttpDownLoad::downLoadBytes() const {
  return m_transfer->m_nDownLoadBytes.load();
}

void HttpDownLoad::setDownLoadBytes(std::int32_t bytes) {
  m_transfer->m_nDownLoadBytes.store(bytes);
}

bool HttpDownLoad::waitForWorker(std::chrono::milliseconds limit) const {
  if (!m_transfer->multi) return true;
  std::unique_lock lock(m_transfer->endMutex);
  return m_transfer->endSignal.wait_for(lock, limit, [this] { return m_transfer->ended; });
}

void HttpDownLoad::setCertificateAuthorityFile(std::string path) {
  std::lock_guard lock(g_caMutex);
  g_caFile = std::move(path);
}

}  // namespace korva::host
