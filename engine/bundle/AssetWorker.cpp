/*
 * Runs posted jobs one at a time on a single background thread. Posting queues a job under the
 * mutex and wakes the thread, which takes jobs from the front. Destroying the worker drops the
 * waiting jobs, but the join lets a running one finish.
 */
#include "engine/bundle/AssetWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace korva {

namespace {
class Worker {
 public:
  ~Worker() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
      m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  void post(std::function<void()> job) {
    {
      std::lock_guard lock(m_mutex);
      m_jobs.push_back(std::move(job));
      // Started by the first post, under the lock so that two posters can't both start it.
      if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_stop) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      // Runs without the lock, so posts needn't wait for a long job.
      job();
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  std::thread m_thread;
  bool m_stop = false;
};

Worker& worker() {
  static Worker w;
  return w;
}
}  // namespace

void AssetWorker::post(std::function<void()> job) {
  worker().post(std::move(job));
}

}  // namespace korva
