// Web requests over "file://" and over HTTP to a small server on 127.0.0.1, driven by frames.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/Time.h"
#include "engine/net/FileUrl.h"
#include "engine/net/WebRequest.h"
#include "tests/engine/bundle/BundleTestSupport.h"

namespace korva {
namespace {

// A listening socket on 127.0.0.1 at a free port.
int listenLoopback(int& port) {
  // On success the caller owns the returned descriptor and must close it. On failure the result is
  // -1 and port is left untouched. A failed socket() needs no check of its own, as bind() then
  // fails on the -1.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free one. The number exists only after bind(), so getsockname()
  // reads it back below.
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// Answers one request per connection: /hello (200 with a body and a header), /range (206 echoing
// the Range header), anything else 404. Runs until stopped; each wait is bounded.
class TinyHttpServer {
 public:
  TinyHttpServer() {
    m_fd = listenLoopback(m_port);
    // The thread starts in the constructor's body, when every member it uses has been built, and
    // after m_port is set. The port never changes afterwards, so url() needs no lock.
    if (m_fd >= 0) m_thread = std::thread([this] { run(); });
  }
  ~TinyHttpServer() {
    // The order matters: raise the flag, wait for the thread to leave its loop, and only then
    // close the socket it polls. If listening failed there is no thread to join.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
  }
  bool ok() const { return m_fd >= 0; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  std::vector<std::string> requests() {
    // Returns a copy made under the lock, because the server thread may append to the list at the
    // same time.
    std::lock_guard lock(m_mutex);
    return m_requests;
  }

 private:
  void run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      // A wait of at most 20 ms lets the loop look at m_stop again even when nobody connects; a
      // bare accept() would block the destructor's join.
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(m_fd, nullptr, nullptr);
      if (c < 0) continue;
      serve(c);
      ::close(c);
    }
  }
  void serve(int c) {
    std::string req;
    char buf[1024];
    // Reads until the blank line that ends the headers, since they may arrive in several pieces.
    // At most 100 rounds of 20 ms keep a stalled client from holding the thread for more than
    // about 2 seconds.
    for (int i = 0; i < 100 && req.find("\r\n\r\n") == std::string::npos; ++i) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      // A client that hangs up before its headers are complete is neither recorded nor answered.
      if (n <= 0) return;
      req.append(buf, size_t(n));
    }
    {
      // The request is stored before the reply goes out, so a test that has seen a response will
      // find its request in requests().
      std::lock_guard lock(m_mutex);
      m_requests.push_back(req);
    }
    bool head = req.starts_with("HEAD ");
    // Takes the text between the first two spaces: "GET /hello HTTP/1.1" gives "/hello".
    std::string path = req.substr(req.find(' ') + 1);
    path = path.substr(0, path.find(' '));
    std::string status = "404 Not Found", body = "nope", extra;
    if (path == "/hello") {
      status = "200 OK";
      body = "hello world";
      extra = "X-Test: yes\r\nContent-Type: text/plain\r\n";
    } else if (path == "/range") {
      status = "206 Partial Content";
      size_t at = req.find("Range: ");
      // Skips the 7 characters of "Range: " and stops at the line end, so "Range: bytes=100-199"
      // gives a body of "bytes=100-199".
      body = at == std::string::npos ? "" : req.substr(at + 7, req.find("\r\n", at) - at - 7);
    }
    // Content-Length gives the size of the full body even for HEAD, which sends none: HEAD /hello
    // announces 11 bytes. MSG_NOSIGNAL turns a write to a client that has gone into an error
    // return, where SIGPIPE would otherwise end the whole test process.
    std::string out = "HTTP/1.1 " + status + "\r\n" + extra +
                      "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                      (head ? "" : body);
    ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
  }

  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
};

class WebRequestTest : public test::EngineFixture {
 protected:
  // Sends and runs frames until the request is done (at most maxFrames frames of about 5 ms each, and
  // at most 30 seconds).
  void run(const std::shared_ptr<WebRequest>& r, int maxFrames = 100000) {
    auto op = r->SendWebRequest();
    // Even a file request must not be complete right after sending; completion comes with the
    // frames.
    EXPECT_FALSE(op->isDone());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; i < maxFrames && !op->isDone() && std::chrono::steady_clock::now() < end; ++i) {
      player.step(1.0 / 60);
      // A step advances game time by a fixed amount, so the sleep gives the transfer and the
      // server thread real time to make progress.
      if (!op->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(r->isDone());
  }
};

TEST_F(WebRequestTest, FileAddresses) {
  std::string path = file("AssetRelateData.txt");
  test::writeBytes(path, {'a', '|', 'b', '\n', 'c'});
  struct Case {
    std::string url;
    bool head;
    // Both ends are inclusive, and a last of -1 means up to the end of the file. On the 5 bytes
    // "a|b\nc", 1 to 2 gives "|b" and 2 to -1 gives "b\nc".
    int64_t first, last;  // range, first < 0 for none
    long code;
    std::string text;
    std::string length;
  } cases[] = {
      {"file://" + path, false, -1, 0, 200, "a|b\nc", "5"},
      {"file:///" + path, false, -1, 0, 200, "a|b\nc", "5"},  // what "file:///" + an absolute folder gives
      {"file://" + path, true, -1, 0, 200, "", "5"},
      {"file://" + path, false, 1, 2, 206, "|b", "2"},
      {"file://" + path, false, 2, -1, 206, "b\nc", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + (c.head ? " HEAD" : " GET") + " " + std::to_string(c.first));
    auto r = c.head ? WebRequest::Head(c.url) : WebRequest::Get(c.url);
    if (c.first >= 0) r->setRange(uint64_t(c.first), c.last);
    r->setTimeout(1);
    run(r);
    EXPECT_EQ(r->result(), WebRequest::Result::Success);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->responseCode(), c.code);
    EXPECT_EQ(r->text(), c.text);
    // The file handler makes up a Content-Length as a server would: the length of the part for a
    // range, and the full 5 for HEAD although its text is empty.
    EXPECT_EQ(r->GetResponseHeader("content-length"), c.length);
    EXPECT_EQ(r->downloadProgress(), 1.f);
  }

  auto missing = WebRequest::Get("file://" + file("missing.txt"));
  run(missing);
  // A file that can't be opened counts as a network error with code 0, because no response exists,
  // whereas a range past the end, below, gets a status code and is an HTTP error.
  EXPECT_TRUE(missing->isNetworkError());
  EXPECT_FALSE(missing->isHttpError());
  EXPECT_EQ(missing->responseCode(), 0);
  EXPECT_EQ(missing->text(), "");
  EXPECT_EQ(missing->error(), "Failed to GET 'file://" + file("missing.txt") + "': the file '" +
                                  file("missing.txt") + "' can't be read: No such file or directory");
  auto folder = WebRequest::Get("file://" + dir.string());
  run(folder);
  EXPECT_NE(folder->error().find("not a regular file"), std::string::npos) << folder->error();
  auto beyond = WebRequest::Get("file://" + path);
  // Byte 10 lies past the end of the 5 byte file, which gives 416, as HTTP does for a range that
  // can't be satisfied.
  beyond->setRange(10);
  run(beyond);
  EXPECT_TRUE(beyond->isHttpError());
  EXPECT_EQ(beyond->responseCode(), 416);
}

// The scheme matches in either case, a "localhost" host is dropped, and %20 is decoded. A percent
// sign without two hex digits after it stays as it is, and a plain path passes through unchanged.
TEST_F(WebRequestTest, FileUrlsNamePaths) {
  EXPECT_EQ(fileUrlToPath("file:///data/x.txt"), "/data/x.txt");
  EXPECT_EQ(fileUrlToPath("FILE:///data/x"), "/data/x");
  EXPECT_EQ(fileUrlToPath("file://localhost/data/x"), "/data/x");
  EXPECT_EQ(fileUrlToPath("file:///a%20b/100%"), "/a b/100%");
  EXPECT_EQ(fileUrlToPath("/plain/path"), "/plain/path");
  EXPECT_FALSE(isFileUrl("http://x"));
}

TEST_F(WebRequestTest, HttpGetAndHead) {
  TinyHttpServer server;
  ASSERT_TRUE(server.ok());
  auto get = WebRequest::Get(server.url("/hello"));
  get->SetRequestHeader("X-Client", "korva");
  get->setTimeout(5);
  run(get);
  EXPECT_EQ(get->result(), WebRequest::Result::Success) << get->error();
  EXPECT_EQ(get->responseCode(), 200);
  EXPECT_EQ(get->text(), "hello world");
  EXPECT_EQ(get->downloadedBytes(), 11u);
  // A single header is looked up without regard to case: the server sends it as "X-Test".
  EXPECT_EQ(get->GetResponseHeader("x-TEST"), "yes");
  EXPECT_EQ(get->GetResponseHeaders().at("Content-Type"), "text/plain");

  auto head = WebRequest::Head(server.url("/hello"));
  run(head);
  EXPECT_EQ(head->responseCode(), 200);
  EXPECT_EQ(head->text(), "");
  EXPECT_EQ(head->GetResponseHeader("Content-Length"), "11");

  // An error status is still a full response: code and body are kept, and only the error flag and
  // message set it apart from a success.
  auto missing = WebRequest::Get(server.url("/missing"));
  run(missing);
  EXPECT_TRUE(missing->isHttpError());
  EXPECT_FALSE(missing->isNetworkError());
  EXPECT_EQ(missing->responseCode(), 404);
  EXPECT_EQ(missing->text(), "nope");
  EXPECT_EQ(missing->error(), "Failed to GET '" + server.url("/missing") + "': HTTP 404 Not Found");

  auto range = WebRequest::Get(server.url("/range"));
  range->setRange(100, 199);
  run(range);
  EXPECT_EQ(range->responseCode(), 206);
  EXPECT_EQ(range->text(), "bytes=100-199");

  auto requests = server.requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_NE(requests[0].find("X-Client: korva"), std::string::npos);
  EXPECT_EQ(requests[1].rfind("HEAD /hello ", 0), 0u);
}

TEST_F(WebRequestTest, ConnectionFailuresAreNetworkErrors) {
  // A port with nobody listening: refused at once.
  int port = 0;
  // Opening and closing a listener yields a port number that was free a moment ago, so a
  // connection to it is refused.
  int fd = listenLoopback(port);
  ASSERT_GE(fd, 0);
  ::close(fd);
  auto refused = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/x");
  refused->setTimeout(1);
  run(refused);
  EXPECT_TRUE(refused->isNetworkError());
  EXPECT_EQ(refused->responseCode(), 0);
  EXPECT_EQ(refused->error().rfind("Failed to GET 'http://127.0.0.1:", 0), 0u) << refused->error();

  // A server that takes the connection and never answers: the 1 s time-out ends the request.
  int silent = listenLoopback(port);
  ASSERT_GE(silent, 0);
  auto slow = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/AssetRelateData.txt");
  slow->setTimeout(1);
  run(slow);
  ::close(silent);
  EXPECT_TRUE(slow->isNetworkError());
  EXPECT_NE(slow->error().find("timed out"), std::string::npos) << slow->error();
}

TEST_F(WebRequestTest, RoutinesWaitOnTheSend) {
  std::string path = file("data.txt");
  test::writeBytes(path, {'o', 'k'});
  std::string got;
  long frameAfterSend = -1, frameDone = -1;
  // The lambda captures by reference and its captures live in the lambda object, so it is kept in
  // a named variable that outlives the coroutine. Calling a temporary lambda would leave the
  // coroutine with dangling captures after its first suspension.
  auto routine = [&]() -> Routine {
    auto r = WebRequest::Get("file:///" + path);
    r->setTimeout(1);
    frameAfterSend = Time::frameCount();
    co_await r->SendWebRequest();
    frameDone = Time::frameCount();
    got = r->text();
  };
  RoutineHandle h = RoutineScheduler::start(nullptr, routine());
  for (int i = 0; i < 100 && h.running(); ++i) player.step(1.0 / 60);
  EXPECT_FALSE(h.running());
  EXPECT_EQ(got, "ok");
  // The routine resumes exactly one frame after sending: the file request completes in the next
  // frame, and the wait adds no further one.
  EXPECT_EQ(frameDone, frameAfterSend + 1);

  // An aborted request ends at once as a network error; a dropped one simply goes away.
  TinyHttpServer server;
  auto aborted = WebRequest::Get(server.url("/hello"));
  auto op = aborted->SendWebRequest();
  aborted->Abort();
  // No frame runs between Abort() and this check, so the abort itself has to complete the
  // operation.
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(aborted->isNetworkError());
  EXPECT_EQ(aborted->error(), "Failed to GET '" + server.url("/hello") + "': aborted");
  // The only shared_ptr the test had is gone at the end of this statement. The frames that follow
  // give leftover work a chance to run without the caller's reference.
  WebRequest::Get(server.url("/hello"))->SendWebRequest();
  for (int i = 0; i < 5; ++i) player.step(1.0 / 60);
}

}  // namespace
}  // namespace korva
