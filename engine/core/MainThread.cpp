/*
 * Holds a mutex-guarded queue of functions that drain runs in posting order, and remembers which
 * thread counts as the main one.
 */
#include "engine/core/MainThread.h"

#include <mutex>

#include <thread>
#include <vector>
#include "engine/core/Guard.h"

namespace korva {

namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_queue;
std::thread::id g_mainThread = std::this_thread::get_id();
}  // namespace

void MainThread::post(std::function<void()> fn) {
  std::lock_guard lock(g_mutex);
  g_queue.push_back(std::move(fn));
}

int MainThread::drain() {
  std::vector<std::function<void()>> work;
  {
    // The lock covers only the swap, so a running function can itself call post without
    // deadlocking.
    std::lock_guard lock(g_mutex);
    work.swap(g_queue);
  }
  for (auto& fn : work) invokeGuarded(fn);
  return static_cast<int>(work.size());
}

bool MainThread::isMainThread() {
  return std::this_thread::get_id() == g_mainThread;
}

void MainThread::bindToCurrentThread() {
  g_mainThread = std::this_thread::get_id();
}

}  // namespace korva
