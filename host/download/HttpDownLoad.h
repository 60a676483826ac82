#pragma once
// Resumable HTTP(S) download of one file on a worker thread of its own.
//
// The length of the partial file on disk is the resume point: a new object started with the same save
// path asks the server for the bytes after it, with If-Range set to the validator of the response that
// started the file (kept beside it), so a changed resource starts again instead of being appended to.
// The worker never touches scripts or the engine log: it posts the callbacks, its log lines and its end
// state (isDone, the final isStop) to the main thread, in that order, whose frame loop runs them. A
// script that sees isDone has therefore already received every progress callback of the transfer.
// The worker closes its file and connections and frees its buffer as it ends, and the main thread
// joins it then; nothing waits for the object itself to be freed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korva::host {

class HttpDownLoad {
 public:
  using ProgressCallBack = std::function<void(int)>;
  using ErrorCallBack = std::function<void()>;

  // One buffer of this many bytes carries the body from the network to the file.
  static constexpr std::size_t kBufferSize = 10'240'000;

  // Makes an idle downloader; its worker starts with DownLoad.
  HttpDownLoad();
  // A running transfer goes on to its end, and its callbacks still run; Destroy first to stop it.
  ~HttpDownLoad();
  HttpDownLoad(const HttpDownLoad&) = delete;
  HttpDownLoad& operator=(const HttpDownLoad&) = delete;

  // Starts the worker that downloads url into savePath and returns at once; total 0 asks the server.
  // Times are in milliseconds; 0 or less keeps the defaults. Throws std::logic_error on a second call
  // (or after Clear), std::invalid_argument for a negative total.
  void DownLoad(std::string url, std::string savePath, std::int64_t total = 0, int time = 0,
                int readWriteTime = 0);
  // Replaces the callback that receives the file's length after each write.
  void SetDownloadProgressCallBack(ProgressCallBack callBack);
  // Replaces the callback that runs once when the transfer fails.
  void SetDownloadExceptionCallBack(ErrorCallBack callBack);
  // Forgets URL, path and callbacks and abandons the transfer at once; the file keeps what was written.
  // The object cannot be started afterwards.
  void Clear();
  // Clears, then makes sure the worker stops and joins it if it has ended.
  void Destroy();

  // Bytes in the file divided by the total, in single precision; 1 when the file was already complete.
  float progress() const;
  // True once the transfer ended with the file holding exactly the total number of bytes.
  bool isDone() const;
  // False while a transfer is running; true again once its end (or a failure) has been published.
  bool isStop() const;
  // Bytes in the file after the last write, truncated to 32 bits (scripts: m_nDownLoadBytes).
  std::int32_t downLoadBytes() const;
  // Overwrites the byte count that scripts read; the worker overwrites it again at its next write.
  void setDownLoadBytes(std::int32_t bytes);

  // The arguments of DownLoad (URL and path are emptied by Clear).
  const std::string& url() const { return m_url; }
  const std::string& savePath() const { return m_strSavePath; }
  std::int64_t totalLeng() const { return m_totalLeng; }
  int timeOut() const { return m_timeOut; }
  int readWriteTimeOut() const { return m_readWriteTimeOut; }

  // Waits up to limit for the worker to end; true when it has ended or never started.
  bool waitForWorker(std::chrono::milliseconds limit) const;

  // Sets the file of trusted certificate authorities for https transfers started from now on;
  // empty (the default) uses the system's store.
  static void setCertificateAuthorityFile(std::string path);

  // What the object shares with its worker, and the callbacks that only the main thread touches.
  struct Transfer;
  struct CallBacks;

 private:
  std::shared_ptr<Transfer> m_transfer;
  std::shared_ptr<CallBacks> m_callBacks;
  std::string m_url;
  std::string m_strSavePath;
  std::int64_t m_totalLeng = 0;
  int m_timeOut = 0;
  int m_readWriteTimeOut = 0;
  bool m_started = false;
  bool m_workerStarted = false;
};

}  // namespace korva::host
