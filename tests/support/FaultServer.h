#pragma once
// A small HTTP/1.1 server of our own on 127.0.0.1 that serves one resource and misbehaves on request.
//
// Every path serves the same bytes and honours "Range: bytes=S-" with 206, unless the query asks for a
// fault (parameters combine):
//   status=N        answer status N with a short text body
//   stall=headers   read the request, then send nothing
//   stall=body      send the headers and `after` bytes of the body, then send nothing
//   cut=K           announce the full length but close after K bytes of the body
//   whole=1         ignore the range: 200 with the whole resource
//   from=S          answer a range with 206 for bytes from S instead of the asked start
//   extra=N         the body carries N bytes more than the resource (and announces them)
//   endless=1       no length; after the resource, filler bytes until the client leaves
//   nolength=1      no Content-Length: the body ends when the connection closes
//   headlength=N    a HEAD answer announces N bytes
//   trickle=B       send the body B bytes at a time, `every` milliseconds apart (default 5)
//   etag=V          send ETag "V" (or W/"V" with weak=1); a range whose If-Range names another
//                   validator gets 200 with the whole resource
// Every answer closes its connection. Stalls end when the server stops.
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/Loopback.h"

namespace korva::test {

class FaultServer {
 public:
  struct Request {
    std::string method, target, range;  // range: the Range header's value, empty when absent
    std::string ifRange;                // the If-Range header's value, empty when absent
  };

  explicit FaultServer(std::string resource) : m_resource(std::move(resource)) {
    m_listen = listenLoopback();
    m_port = boundPort(m_listen);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_acceptThread = std::thread([this] { acceptLoop(); });
  }
  ~FaultServer() {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
      for (int fd : m_clients) ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_wake, &one, sizeof one);
    m_acceptThread.join();
    for (auto& t : m_threads) t.join();
    ::close(m_listen);
    ::close(m_wake);
  }
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  int port() const { return m_port; }
  // "http://127.0.0.1:port" + target (path and query).
  std::string url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(target);
  }
  const std::string& resource() const { return m_resource; }
  // Requests received so far, in order of arrival.
  std::vector<Request> requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }

 private:
  using Query = std::map<std::string, std::string, std::less<>>;

  void acceptLoop() {
    for (;;) {
      pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
      if (::poll(fds, 2, 1000) < 0) continue;
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(m_mutex);
      if (m_stopping) {
        ::close(fd);
        return;
      }
      m_clients.push_back(fd);
      m_threads.emplace_back([this, fd] {
        serve(fd);
        std::lock_guard lock(m_mutex);
        std::erase(m_clients, fd);
        ::close(fd);
      });
    }
  }

  // Waits up to ms, or until the server stops; false when it stops.
  bool pause(int ms) {
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
  }

  static bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(std::size_t(n));
    }
    return true;
  }

  static Query parseQuery(std::string_view target) {
    Query q;
    auto qm = target.find('?');
    if (qm == std::string_view::npos) return q;
    std::string_view rest = target.substr(qm + 1);
    while (!rest.empty()) {
      auto amp = rest.find('&');
      std::string_view part = rest.substr(0, amp);
      auto eq = part.find('=');
      q.emplace(std::string(part.substr(0, eq)),
                eq == std::string_view::npos ? "" : std::string(part.substr(eq + 1)));
      if (amp == std::string_view::npos) break;
      rest.remove_prefix(amp + 1);
    }
    return q;
  }
  static long long number(const Query& q, std::string_view key, long long fallback) {
    auto it = q.find(key);
    return it == q.end() ? fallback : std::atoll(it->second.c_str());
  }

  bool readRequest(int fd, Request& req) {
    std::string head;
    char buf[4096];
    for (int rounds = 0; rounds < 1000 && head.find("\r\n\r\n") == std::string::npos; ++rounds) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) == 0) {
        if (!pause(0)) return false;
        continue;
      }
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0 || head.size() > 65536) return false;
      head.append(buf, std::size_t(n));
    }
    auto sp1 = head.find(' ');
    auto sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
    req.method = head.substr(0, sp1);
    req.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    for (std::size_t pos = head.find("\r\n"); pos != std::string::npos && pos + 2 < head.size();) {
      auto end = head.find("\r\n", pos + 2);
      std::string line = head.substr(pos + 2, end - pos - 2);
      if (line.size() > 6 && strncasecmp(line.c_str(), "range:", 6) == 0) {
        req.range = line.substr(6);
        req.range.erase(0, req.range.find_first_not_of(' '));
      } else if (line.size() > 9 && strncasecmp(line.c_str(), "if-range:", 9) == 0) {
        req.ifRange = line.substr(9);
        req.ifRange.erase(0, req.ifRange.find_first_not_of(' '));
      }
      pos = end;
    }
    return true;
  }

  void serve(int fd) {
    Request req;
    if (!readRequest(fd, req)) return;
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(req);
    }
    const Query q = parseQuery(req.target);
    const bool head = req.method == "HEAD";
    const auto size = static_cast<long long>(m_resource.size());

    if (q.contains("stall") && q.at("stall") == "headers") {
      pause(120000);
      return;
    }
    if (q.contains("status")) {
      std::string body = "error " + q.at("status") + "\n";
      sendAll(fd, "HTTP/1.1 " + q.at("status") + " Fault\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + (head ? "" : body));
      return;
    }

    std::string etag;
    if (q.contains("etag")) etag = (q.contains("weak") ? "W/\"" : "\"") + q.at("etag") + "\"";
    const bool sameResource = req.ifRange.empty() || req.ifRange == etag;
    long long start = 0;
    bool partial = false;
    if (!req.range.empty() && !q.contains("whole") && sameResource && req.range.starts_with("bytes=")) {
      start = std::atoll(req.range.c_str() + 6);
      partial = true;
      if (start >= size) {
        sendAll(fd, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size) +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
      }
      if (q.contains("from")) start = number(q, "from", 0);
    }
    std::string body = m_resource.substr(std::size_t(start));
    body.append(std::size_t(number(q, "extra", 0)), '\x55');
    const bool endless = q.contains("endless");
    std::string headers = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    if (partial)
      headers += "Content-Range: bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" +
                 std::to_string(size) + "\r\n";
    if (!etag.empty()) headers += "ETag: " + etag + "\r\n";
    if (head && q.contains("headlength"))
      headers += "Content-Length: " + q.at("headlength") + "\r\n";
    else if (!endless && !q.contains("nolength"))
      headers += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    headers += "Connection: close\r\n\r\n";
    if (!sendAll(fd, headers) || head) return;

    std::size_t limit = body.size();
    if (q.contains("cut")) limit = std::min<std::size_t>(limit, std::size_t(number(q, "cut", 0)));
    const bool stallBody = q.contains("stall") && q.at("stall") == "body";
    if (stallBody) limit = std::min<std::size_t>(limit, std::size_t(number(q, "after", 0)));
    const auto piece = std::size_t(number(q, "trickle", 0));
    const int every = int(number(q, "every", 5));
    for (std::size_t sent = 0; sent < limit;) {
      std::size_t n = piece ? std::min(piece, limit - sent) : limit - sent;
      if (!sendAll(fd, std::string_view(body).substr(sent, n))) return;
      sent += n;
      if (piece && sent < limit && !pause(every)) return;
    }
    if (stallBody) {
      pause(120000);
      return;
    }
    if (endless) {
      // Bounded: at most 1 GiB of filler, a little at a time.
      const std::string filler(16384, '\x55');
      for (int i = 0; i < 65536 && sendAll(fd, filler); ++i)
        if (!pause(1)) return;
    }
  }

  std::string m_resource;
  int m_listen = -1;
  int m_port = 0;
  int m_wake = -1;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_stopping = false;
  std::vector<int> m_clients;
  std::vector<std::thread> m_threads;
  std::vector<Request> m_requests;
  std::thread m_acceptThread;
};

}  // namespace korva::test
