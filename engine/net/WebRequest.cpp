/*
 * Carries requests from send to completion on one shared libcurl multi handle, with files read
 * through the same queue. SendWebRequest calls start, which hands the request to the driver; the
 * driver's pump moves transfers forward, libcurl's callbacks fill in headers and body, and finish
 * records the result and completes the operation. The driver keeps only raw pointers, so a request
 * must leave its list before it dies, which finish and the destructor see to. Nothing here locks,
 * so sending, polling and aborting belong on one thread.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/net/FileUrl.h"

namespace korva {

// State of the one send, kept from start until the request is destroyed, even after finish, since
// the easy handle points into errorBuffer and headers.
struct WebRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool inMulti = false;
  bool isFile = false;
};

namespace {
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string& defaultCaFile() {
  static std::string path;
  return path;
}
}  // namespace

// Runs every started transfer: one transfer engine for the process, advanced once a frame by an
// operation that the frame loop polls while any request is running.
struct NetDriver {
  class Pump : public AsyncOperation {
   public:
    void poll() override { NetDriver::get().pump(*this); }
  };

  CURLM* multi = nullptr;
  std::vector<WebRequest*> running;
  std::weak_ptr<Pump> pumpOp;

  static NetDriver& get() {
    static NetDriver d;
    return d;
  }
  NetDriver() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
  }
  ~NetDriver() {
    if (running.empty() && multi) curl_multi_cleanup(multi);
  }

  // Queues a request and makes sure a pump is there to be polled. pumpOp is weak and expires once
  // nobody holds the operation; a completed pump is not reused, a new one is made.
  void add(WebRequest* r) {
    running.push_back(r);
    auto current = pumpOp.lock();
    if (!current || current->isDone()) {
      auto op = std::make_shared<Pump>();
      pumpOp = op;
      RoutineScheduler::track(op);
    }
  }
  void remove(WebRequest* r) { std::erase(running, r); }

  void pump(Pump& self) {
    // File reads are served here too, so that every request finishes on a frame after its send.
    auto files = running;
    for (WebRequest* r : files)
      if (r->m_transfer && r->m_transfer->isFile &&
          std::find(running.begin(), running.end(), r) != running.end())
        r->serveFile();
    int still = 0;
    // Header and body callbacks run inside this call, but completion is handled in the loop below,
    // so finish is called outside libcurl's own callbacks.
    curl_multi_perform(multi, &still);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // The handle and result are copied out before finish, which removes the handle from the
      // multi handle and so makes msg invalid.
      CURL* easy = msg->easy_handle;
      CURLcode code = msg->data.result;
      WebRequest* r = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
      if (!r) continue;
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      r->m_responseCode = status;
      std::string prefix = "Failed to " + r->m_method + " '" + r->m_url + "': ";
      // A time-out or lost connection lands here even if a status had already come in. A 404 is
      // CURLE_OK to libcurl, because CURLOPT_FAILONERROR is not set; its status tells it apart
      // below, and its body stays in m_data.
      if (code != CURLE_OK) {
        const char* text =
            r->m_transfer->errorBuffer[0] ? r->m_transfer->errorBuffer : curl_easy_strerror(code);
        r->finish(WebRequest::Result::ConnectionError, prefix + text);
      } else if (status >= 400) {
        std::string reason = r->m_statusReason.empty() ? "" : " " + r->m_statusReason;
        r->finish(WebRequest::Result::ProtocolError, prefix + "HTTP " + std::to_string(status) + reason);
      } else {
        r->finish(WebRequest::Result::Success, "");
      }
    }
    // Checked last, because a completion callback may have sent another request that still needs
    // this pump.
    if (running.empty()) self.complete();
  }
};

WebRequest::WebRequest(Token, std::string method, std::string url)
    : m_method(std::move(method)), m_url(std::move(url)), m_caFile(defaultCaFile()) {}

// Dropping the last reference to a running request cancels it without completing anything. The
// order matters: the easy handle leaves the multi handle before it is freed, and the header list
// goes last because the easy handle still points at it.
WebRequest::~WebRequest() {
  if (m_transfer) {
    NetDriver& d = NetDriver::get();
    d.remove(this);
    if (m_transfer->inMulti) curl_multi_remove_handle(d.multi, m_transfer->easy);
    if (m_transfer->easy) curl_easy_cleanup(m_transfer->easy);
    if (m_transfer->headers) curl_slist_free_all(m_transfer->headers);
  }
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string_view url) {
  return std::make_shared<WebRequest>(Token{}, "GET", std::string(url));
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string_view url) {
  return std::make_shared<WebRequest>(Token{}, "HEAD", std::string(url));
}

void WebRequest::setDefaultCaFile(std::string path) {
  defaultCaFile() = std::move(path);
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  m_requestHeaders.emplace_back(std::move(name), std::move(value));
}

// The text serves both libcurl and serveFile: (100, 199) gives "100-199", and (100) alone gives
// the open form "100-".
void WebRequest::setRange(uint64_t first, int64_t last) {
  m_range = std::to_string(first) + "-" + (last >= 0 ? std::to_string(last) : "");
}

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
  if (auto op = m_operation.lock()) return op;
  auto op = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
  // Stored before start, which can fail at once and call finish; finish finds the operation to
  // complete through this pointer. It is weak because the operation owns the request, and a strong
  // one would form a cycle.
  m_operation = op;
  if (m_sent) {
    // Sent before and its operation dropped: hand out a finished operation.
    if (isDone()) op->complete();
    return op;
  }
  m_sent = true;
  start();
  return op;
}

namespace {
// libcurl treats a return value other than the byte count as a write error and ends the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::vector<uint8_t>*>(user);
  out->insert(out->end(), data, data + size * count);
  return size * count;
}
}  // namespace

void WebRequest::start() {
  m_transfer = std::make_unique<Transfer>();
  NetDriver& d = NetDriver::get();
  if (isFileUrl(m_url)) {
    m_transfer->isFile = true;
    d.add(this);
    return;
  }
  CURL* e = curl_easy_init();
  m_transfer->easy = e;
  if (!e) {
    finish(Result::ConnectionError,
           "Failed to " + m_method + " '" + m_url + "': the transfer can't be set up");
    return;
  }
  curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
  // libcurl keeps this address as a raw pointer, like those of m_data and errorBuffer, so none of
  // them may move or die before the handle is detached.
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_transfer->errorBuffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are held to the same schemes, so an answer can't lead on to a local file or another
  // protocol.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Loopback traffic never goes through a proxy from the environment.
  curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  if (m_method == "HEAD") curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  if (m_timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(m_timeout) * 1000L);
  if (!m_caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, m_caFile.c_str());
  if (!m_range.empty()) curl_easy_setopt(e, CURLOPT_RANGE, m_range.c_str());
  for (const auto& [name, value] : m_requestHeaders)
    m_transfer->headers = curl_slist_append(m_transfer->headers, (name + ": " + value).c_str());
  if (m_transfer->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_transfer->headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &m_data);
  curl_easy_setopt(
      e, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
        static_cast<WebRequest*>(user)->onHeaderLine(std::string_view(data, size * count));
        return size * count;
      });
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  if (curl_multi_add_handle(d.multi, e) != CURLM_OK) {
    finish(Result::ConnectionError,
           "Failed to " + m_method + " '" + m_url + "': the transfer can't be started");
    return;
  }
  m_transfer->inMulti = true;
  d.add(this);
}

void WebRequest::onHeaderLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim answer) replaces the headers of the last one.
    m_responseHeaders.clear();
    m_expectedLength = 0;
    // "HTTP/1.1 404 Not Found" gives "Not Found"; a status line with no text after the code gives
    // "".
    size_t sp = line.find(' ');
    size_t sp2 = sp == std::string_view::npos ? sp : line.find(' ', sp + 1);
    m_statusReason = sp2 == std::string_view::npos ? "" : std::string(line.substr(sp2 + 1));
    return;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  std::string name(line.substr(0, colon));
  if (lower(name) == "content-length")
    m_expectedLength = std::strtoull(std::string(value).c_str(), nullptr, 10);
  m_responseHeaders.emplace_back(std::move(name), std::string(value));
}

// Answers a file request much as a server would, with a status, a length header and range support.
// The whole read happens inside the pump call, so a large file holds up that frame.
void WebRequest::serveFile() {
  std::string path = fileUrlToPath(m_url);
  std::string prefix = "Failed to " + m_method + " '" + m_url + "': ";
  auto unreadable = [&](const std::string& why) {
    finish(Result::ConnectionError, prefix + "the file '" + path + "' can't be read: " + why);
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return unreadable(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return unreadable("not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return unreadable(std::strerror(errno));
  // An empty file keeps last at 0, since size - 1 would wrap around; length is then set to 0
  // below.
  uint64_t size = uint64_t(st.st_size), first = 0, last = size ? size - 1 : 0;
  m_responseCode = 200;
  if (!m_range.empty()) {
    // For a 50-byte file and "10-99", last is cut from 99 to 49, length becomes 40 and the header
    // reads "bytes 10-49/50"; "10-" leaves last at 49. A first byte of 50 or more, or a range on
    // an empty file, gives 416.
    size_t dash = m_range.find('-');
    first = std::strtoull(m_range.c_str(), nullptr, 10);
    if (dash + 1 < m_range.size())
      last = std::min<uint64_t>(last, std::strtoull(m_range.c_str() + dash + 1, nullptr, 10));
    if (first >= size || first > last) {
      m_responseCode = 416;
      finish(Result::ProtocolError, prefix + "HTTP 416 Range Not Satisfiable");
      return;
    }
    m_responseCode = 206;
    m_responseHeaders.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                        std::to_string(last) + "/" + std::to_string(size));
  }
  uint64_t length = size ? last - first + 1 : 0;
  m_expectedLength = length;
  m_responseHeaders.emplace_back("Content-Length", std::to_string(length));
  if (m_method != "HEAD" && length) {
    m_data.resize(size_t(length));
    in.seekg(std::streamoff(first));
    if (!in.read(reinterpret_cast<char*>(m_data.data()), std::streamsize(length))) {
      m_data.clear();
      m_responseCode = 0;
      return unreadable("the read stopped short");
    }
  }
  finish(Result::Success, "");
}

// Common end of every request: the first result stands and later calls do nothing. Result and
// error are set before the operation completes, so callbacks see the final state. The easy handle
// is only detached here; the destructor frees it.
void WebRequest::finish(Result result, std::string error) {
  if (isDone()) return;
  m_result = result;
  m_error = std::move(error);
  if (m_transfer) {
    NetDriver& d = NetDriver::get();
    d.remove(this);
    if (m_transfer->inMulti) curl_multi_remove_handle(d.multi, m_transfer->easy);
    m_transfer->inMulti = false;
  }
  // Completion callbacks may drop the last reference to this request.
  auto self = shared_from_this();
  if (auto op = m_operation.lock()) op->complete();
}

void WebRequest::Abort() {
  if (!m_sent || isDone()) return;
  finish(Result::ConnectionError, "Failed to " + m_method + " '" + m_url + "': aborted");
}

float WebRequest::downloadProgress() const {
  if (isDone()) return 1.f;
  if (!m_expectedLength) return 0.f;
  return std::min(1.f, float(double(m_data.size()) / double(m_expectedLength)));
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  std::string want = lower(name);
  for (auto it = m_responseHeaders.rbegin(); it != m_responseHeaders.rend(); ++it)
    if (lower(it->first) == want) return it->second;
  return "";
}

std::map<std::string, std::string> WebRequest::GetResponseHeaders() const {
  std::map<std::string, std::string> out;
  // Names that differ only in letter case stay apart here; a repeated name keeps its last value.
  for (const auto& [k, v] : m_responseHeaders) out[k] = v;
  return out;
}

}  // namespace korva
