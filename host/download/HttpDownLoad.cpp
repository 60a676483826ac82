#include "host/download/HttpDownLoad.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "host/download/DownloadWorker.h"

namespace korva::host {

namespace {

using Transfer = HttpDownLoad::Transfer;
using CallBacks = HttpDownLoad::CallBacks;

std::mutex g_caMutex;
std::string g_caFile;
// Set once the registry below is gone (at exit), for work that the queue runs later.
bool g_workersGone = false;

// Every worker of the process. A worker that ends asks the main thread to join it; at exit the rest
// are stopped and joined so that none outlives the engine's globals.
class Workers {
 public:
  static Workers& get() {
    static Workers workers;
    return workers;
  }
  void start(std::shared_ptr<Transfer> transfer, std::shared_ptr<CallBacks> callBacks,
             download::Request request) {
    std::lock_guard lock(m_mutex);
    reapLocked();
    std::thread thread([transfer, callBacks = std::move(callBacks), request = std::move(request)]() mutable {
      download::runWorker(std::move(transfer), std::move(callBacks), std::move(request));
      // Runs after the worker has signalled its end, so the join that it asks for waits no longer.
      MainThread::post([] {
        if (!g_workersGone) Workers::get().reap();
      });
    });
    m_running.push_back({std::move(transfer), std::move(thread)});
  }
  // Joins the workers that have ended.
  void reap() {
    std::lock_guard lock(m_mutex);
    reapLocked();
  }
  ~Workers() {
    std::lock_guard lock(m_mutex);
    for (auto& r : m_running) {
      r.transfer->stopRequested.store(true);
      r.transfer->wake();
    }
    for (auto& r : m_running) r.thread.join();
    g_workersGone = true;
  }

 private:
  struct Running {
    std::shared_ptr<Transfer> transfer;
    std::thread thread;
  };
  void reapLocked() {
    std::erase_if(m_running, [](Running& r) {
      {
        std::lock_guard endLock(r.transfer->endMutex);
        if (!r.transfer->ended) return false;
      }
      r.thread.join();
      return true;
    });
  }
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
                           (m_transfer->stopRequested.load() ? "stopped" : "started"));
  }
  if (total < 0)
    throw std::invalid_argument("Failed to start download '" + url + "': the total " + std::to_string(total) +
                                " is negative");
  static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  {
    std::lock_guard lock(m_transfer->multiMutex);
    m_transfer->multi = curlReady ? curl_multi_init() : nullptr;
    if (!m_transfer->multi) throw std::runtime_error("Failed to start download '" + url + "': no libcurl");
  }
  m_started = true;
  m_workerStarted = true;

  m_transfer->isStop.store(false);
  m_url = std::move(url);
  m_strSavePath = std::move(savePath);
  m_totalLeng = total;
  m_timeOut = time;
  m_readWriteTimeOut = readWriteTime;

  download::Request request{m_url, m_strSavePath, {}, total, time, readWriteTime};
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
  m_transfer->stopRequested.store(true);
  m_transfer->isDone.store(false);
  m_transfer->isStop.store(true);
  // A cleared object cannot be started (again); a new one with the same path resumes the file.
  m_started = true;
  m_url.clear();
  m_strSavePath.clear();
  m_callBacks->progress.reset();
  m_callBacks->error.reset();
  m_transfer->hasProgressCallBack.store(false);
  m_transfer->wake();
}

void HttpDownLoad::Destroy() {
  Clear();
  m_transfer->wake();
  // A worker that has already ended is joined now; one still stopping is joined as it ends.
  if (!g_workersGone) Workers::get().reap();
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
  if (!m_workerStarted) return true;
  std::unique_lock lock(m_transfer->endMutex);
  return m_transfer->endSignal.wait_for(lock, limit, [this] { return m_transfer->ended; });
}

void HttpDownLoad::setCertificateAuthorityFile(std::string path) {
  std::lock_guard lock(g_caMutex);
  g_caFile = std::move(path);
}

}  // namespace korva::host
