#pragma once
// The worker side of HttpDownLoad: what the object shares with its worker thread, and the steps that
// thread runs from creating the folder to publishing the end state. Internal to host/download.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "host/download/HttpDownLoad.h"

namespace korva::host {

// What the object shares with its worker. The worker owns its own copy of the request, so only the
// atomics, the multi handle (behind its mutex) and the end signal cross threads.
struct HttpDownLoad::Transfer {
  // Read by scripts. The worker writes progress and the byte count after each write; isDone and the
  // final isStop reach them through the main thread's queue, behind every callback of the transfer.
  std::atomic<float> progress{0};
  std::atomic<bool> isStop{true};
  std::atomic<bool> isDone{false};
  std::atomic<std::int32_t> m_nDownLoadBytes{0};
  // Set by Clear: the worker stops after the current read, and nothing it publishes afterwards counts.
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> hasProgressCallBack{false};

  // Made by DownLoad, cleaned up by the worker as it ends, so its connections close with it.
  std::mutex multiMutex;
  CURLM* multi = nullptr;

  std::mutex endMutex;
  std::condition_variable endSignal;
  bool ended = false;

  ~Transfer();
  // Interrupts the worker's wait for the network (thread-safe).
  void wake();
  // Cleans up the multi handle, closing every connection it still holds.
  void releaseMulti();
};

// Touched on the main thread only: posted work finds the callbacks that are current when it runs.
struct HttpDownLoad::CallBacks {
  std::shared_ptr<const ProgressCallBack> progress;
  std::shared_ptr<const ErrorCallBack> error;
};

namespace download {

// What the worker needs to know of its request, copied when DownLoad starts it.
struct Request {
  std::string url, path, caFile;
  std::int64_t total = 0;
  int timeOut = 0, readWriteTimeOut = 0;
};

// Runs one transfer to its end on the calling thread (the worker thread of the object).
void runWorker(std::shared_ptr<HttpDownLoad::Transfer> transfer,
               std::shared_ptr<HttpDownLoad::CallBacks> callBacks, Request request);

// The file beside a partial download that holds the validator (strong ETag or Last-Modified) of the
// response that started it, sent back as If-Range when the download resumes.
std::string validatorPath(const std::string& savePath);

}  // namespace download
}  // namespace korva::host
