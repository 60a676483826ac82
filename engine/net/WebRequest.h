#pragma once
// Web requests: GET and HEAD over HTTP(S) and "file://", sent from the main thread and finished by
// the frame loop (one transfer engine polled once a frame); routines wait on the send operation.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"

namespace korva {

class WebRequest;

// The send of a request; done once the response or the error is in.
class WebRequestAsyncOperation : public AsyncOperation {
 public:
  explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> request) : m_request(std::move(request)) {}
  // The request that was sent.
  const std::shared_ptr<WebRequest>& webRequest() const { return m_request; }

 private:
  std::shared_ptr<WebRequest> m_request;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
  struct Token {};

 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError };

  // A GET of the address (an "http://", "https://" or "file://" address).
  static std::shared_ptr<WebRequest> Get(std::string_view url);
  // A HEAD of the address: headers only.
  static std::shared_ptr<WebRequest> Head(std::string_view url);
  // Sets the CA file that every later request uses for TLS ("" for the system's CA store).
  static void setDefaultCaFile(std::string path);

  WebRequest(Token, std::string method, std::string url);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // The address and the method ("GET" or "HEAD").
  const std::string& url() const { return m_url; }
  const std::string& method() const { return m_method; }
  // Seconds the whole request may take before it fails; 0 for no limit.
  int timeout() const { return m_timeout; }
  void setTimeout(int seconds) { m_timeout = seconds < 0 ? 0 : seconds; }
  // Adds a header to send (before SendWebRequest).
  void SetRequestHeader(std::string name, std::string value);
  // Asks for bytes first..last of the resource (last < 0: to the end), as a Range header.
  void setRange(uint64_t first, int64_t last = -1);
  // Uses this CA file for TLS instead of the default.
  void setCaFile(std::string path) { m_caFile = std::move(path); }

  // Starts the request; it finishes on a later frame. A second call returns the first operation.
  std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
  // Stops a running request; it ends as a connection error.
  void Abort();

  // True once the request has ended, and how it ended.
  bool isDone() const { return m_result != Result::InProgress; }
  Result result() const { return m_result; }
  // The request could not be completed: no connection, time-out, unreadable file, abort.
  bool isNetworkError() const { return m_result == Result::ConnectionError; }
  // The server answered with a status of 400 or more.
  bool isHttpError() const { return m_result == Result::ProtocolError; }
  // The response status (200 for a file that was read); 0 when there was no response.
  long responseCode() const { return m_responseCode; }
  // What went wrong ("" on success).
  const std::string& error() const { return m_error; }
  // The response body as bytes, as text, and its length so far.
  const std::vector<uint8_t>& data() const { return m_data; }
  std::string text() const { return std::string(m_data.begin(), m_data.end()); }
  uint64_t downloadedBytes() const { return m_data.size(); }
  // Fraction of the body received (0 until its length is known, 1 once done).
  float downloadProgress() const;
  // A response header by name, in any letter case; "" when absent.
  std::string GetResponseHeader(std::string_view name) const;
  // Every response header, by name as received.
  std::map<std::string, std::string> GetResponseHeaders() const;

 private:
  friend struct NetDriver;
  struct Transfer;
  void start();
  void serveFile();
  void finish(Result result, std::string error);
  void onHeaderLine(std::string_view line);

  std::string m_method;
  std::string m_url;
  int m_timeout = 0;
  std::vector<std::pair<std::string, std::string>> m_requestHeaders;
  std::string m_caFile;
  std::string m_range;

  bool m_sent = false;
  Result m_result = Result::InProgress;
  long m_responseCode = 0;
  std::string m_error;
  std::vector<uint8_t> m_data;
  uint64_t m_expectedLength = 0;
  std::string m_statusReason;
  std::vector<std::pair<std::string, std::string>> m_responseHeaders;
  std::weak_ptr<WebRequestAsyncOperation> m_operation;
  std::unique_ptr<Transfer> m_transfer;
};

}  // namespace korva
