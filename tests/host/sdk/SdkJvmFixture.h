#pragma once
// The SDK bridges against the Java stand-ins in the test program's JVM: fresh bridge state per test,
// the engine log captured, the main-thread queue pumped until an expected event.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/android/JavaObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "host/scriptlib/NotifySystem.h"
#include "host/sdk/AdjustManager.h"
#include "host/sdk/qnAdSdk.h"
#include "host/sdk/qnEventSdk.h"
#include "tests/engine/android/JvmFixture.h"

namespace korva::test {

class SdkJvmTest : public JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    reset();
    JavaClass("com.qngame.qnbasemod.SdkWrapper").callStatic("setHidden", false);
    JavaClass("com.qngame.qnadmod.qnAdSdk").callStatic("clearCalls");
    JavaClass("com.qngame.qneventmod.qnEventSdk").callStatic("clear");
    JavaClass("com.adjust.sdk.Adjust").callStatic("clear");
    m_log = Log::subscribe([this](const std::string& m, const std::string&, LogType t) {
      std::lock_guard lock(m_mutex);
      logs.push_back({std::string(Log::typeName(t)) + ": " + m, MainThread::isMainThread()});
    });
    Log::setEcho(false);
  }
  void TearDown() override {
    // Callbacks still queued belong to this test.
    MainThread::drain();
    Log::unsubscribe(m_log);
    Log::setEcho(true);
    reset();
    JvmTest::TearDown();
  }
  static void reset() {
    host::qnAdSdk::resetForTests();
    host::qnEventSdk::resetForTests();
    host::AdjustManager::resetForTests();
    JavaClass("com.qngame.qnbasemod.SdkWrapper").callStatic("reset");
    host::NotifySystem::RemoveAll();
  }
  // Drains the main-thread queue until done() holds or 10 seconds pass; returns done().
  static bool pumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      if (MainThread::drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  bool logged(const std::string& text) {
    std::lock_guard lock(m_mutex);
    for (const auto& l : logs)
      if (l.text.find(text) != std::string::npos) return true;
    return false;
  }
  std::string allLogs() {
    std::lock_guard lock(m_mutex);
    std::string out;
    for (const auto& l : logs) out += l.text + "\n";
    return out;
  }
  static std::vector<std::string> strings(const char* cls, const char* method) {
    return JavaClass(cls).callStatic<std::vector<std::string>>(method);
  }

  struct Line {
    std::string text;
    bool onMainThread;
  };
  std::vector<Line> logs;
  std::mutex m_mutex;

 private:
  int m_log = 0;
};

}  // namespace korva::test
