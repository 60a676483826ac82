#pragma once
// The steps a download worker thread runs, shared by the files that define them (DownloadWorker.cpp:
// the request and the transfer; DownloadWorker_File.cpp: the response checks, the file and the end).
// Internal to host/download.
#include <strings.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "host/download/DownloadFailure.h"
#include "host/download/DownloadWorker.h"

namespace korva::host::download {


using Clock = std::chrono::steady_clock;
using Transfer = HttpDownLoad::Transfer;
using CallBacks = HttpDownLoad::CallBacks;

inline constexpr auto kDefaultResponseTimeOut = std::chrono::seconds(60);
inline constexpr auto kDefaultReadTimeOut = std::chrono::seconds(300);
// Largest single read that libcurl hands over; our own buffer gathers the reads of one wake-up.
inline constexpr long kCurlReadSize = 512 * 1024;
inline constexpr long kMaxRedirects = 10;

inline void postLog(LogType type, std::string message) {
  MainThread::post([type, message = std::move(message)] { Log::write(type, message); });
}

// The value of a header line ("Name: value\r\n") without the spaces and line end around it.
inline std::string headerValue(std::string_view line, std::size_t nameLength) {
  std::string_view value = line.substr(nameLength);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  return std::string(value);
}

inline bool hasHeader(std::string_view line, std::string_view name) {
  return line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0;
}

// The steps of one transfer, from creating the folder to publishing the end state.
class Worker {
 public:
  Worker(std::shared_ptr<Transfer> transfer, std::shared_ptr<CallBacks> callBacks, Request request)
      : m_t(std::move(transfer)), m_callBacks(std::move(callBacks)), m_req(std::move(request)) {}

  void run();

 private:
  // Why the worker stopped a request before libcurl finished it.
  enum class Stop { None, Abandoned, ReachedTotal, TooLong, WriteFailed, Status, BadRange, TimedOut };
  struct Limits {
    Clock::duration response, read;
  };

  bool stopRequested() const { return m_t->stopRequested.load(); }
  bool createFolder();
  bool openFile();
  void closeFile();
  // Returns false when the worker must end at once (the cause has been reported).
  bool requestLength();
  void transfer();
  CURL* newHandle();
  CURLcode perform(CURL* easy, Limits limits);
  bool checkResponse(CURL* easy);
  bool announcedTooLong(CURL* easy, long status) const;
  bool restartFile();
  bool saveValidator();
  std::string loadValidator() const;
  bool flush();
  void fileFailed(std::string_view operation, int error);
  void fail(Failure failure);
  void publishEnd();
  void end();

  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);

  std::shared_ptr<Transfer> m_t;
  std::shared_ptr<CallBacks> m_callBacks;
  Request m_req;

  int m_fd = -1;
  bool m_created = false;  // this worker made the file
  std::int64_t m_offset = 0;
  std::int64_t m_total = 0;
  std::int64_t m_responseStart = 0;  // where the current response's bytes begin in the file
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_used = 0;
  bool m_failed = false;
  bool m_complete = false;

  CURL* m_easy = nullptr;
  char m_curlError[CURL_ERROR_SIZE] = {};
  Stop m_stop = Stop::None;
  int m_writeErrno = 0;
  bool m_responseSeen = false;
  bool m_responseChecked = false;
  std::string m_contentRange, m_etag, m_lastModified;
  Clock::time_point m_lastData;
};

}  // namespace korva::host::download
