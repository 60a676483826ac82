#pragma once
// Shared set-up of the downloader tests: a fresh engine driven by frames, a folder of the test's own,
// the engine log captured, and one nginx per test process serving a fixtures folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "host/download/HttpDownLoad.h"
#include "tests/support/Files.h"
#include "tests/support/Nginx.h"

namespace korva::test {

// Everything one downloader reported through its callbacks, as the main thread saw it.
struct Reported {
  std::vector<int> progress;
  int errors = 0;
  bool offMainThread = false;

  void attach(host::HttpDownLoad& d) {
    d.SetDownloadProgressCallBack([this](int bytes) {
      offMainThread |= !MainThread::isMainThread();
      progress.push_back(bytes);
    });
    d.SetDownloadExceptionCallBack([this] {
      offMainThread |= !MainThread::isMainThread();
      ++errors;
    });
  }
};

class DownloadTest : public EngineTest {
 public:
  DownloadTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = processFolder() / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    m_logId = Log::subscribe([this](const std::string& message, const std::string&, LogType type) {
      m_log.push_back({type, message});
    });
  }
  ~DownloadTest() override {
    Log::unsubscribe(m_logId);
    // What a failed test wrote stays for a look.
    if (!HasFailure()) std::filesystem::remove_all(m_folder);
  }

  // The folder of this test process; servers and tests keep their files below it.
  // Made before any file or server in it, so removed after all of them when the process ends.
  static const std::filesystem::path& processFolder() {
    static const struct Folder {
      std::filesystem::path path =
          std::filesystem::path(KORVA_BINARY_DIR) / "tests" / "download" / std::to_string(::getpid());
      ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
      }
    } folder;
    return folder.path;
  }
  // One nginx (with https) per test process, started on first use.
  static NginxServer& nginx() {
    static NginxServer server({processFolder() / "nginx", processFolder() / "fixtures", true});
    return server;
  }

  const std::filesystem::path& folder() const { return m_folder; }

  // Runs frames until the worker has ended (bounded in count and time), then one more frame so that
  // everything it posted has reached the main thread.
  bool runUntilEnded(host::HttpDownLoad& d, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (int i = 0; i < 100000 && std::chrono::steady_clock::now() < end; ++i) {
      frames(1);
      if (d.waitForWorker(std::chrono::milliseconds(2))) {
        frames(1);
        return true;
      }
    }
    return false;
  }
  // Runs frames until pred holds (bounded in count and time).
  template <typename Pred>
  bool runUntil(Pred pred, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (int i = 0; i < 100000 && std::chrono::steady_clock::now() < end; ++i) {
      frames(1);
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Log lines that begin with prefix.
  std::vector<std::string> logLines(std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto& [type, message] : m_log)
      if (message.starts_with(prefix)) out.push_back(message);
    return out;
  }
  std::vector<std::pair<LogType, std::string>> log() const { return m_log; }

  // True when this process still has a descriptor open on path.
  static bool isOpen(const std::filesystem::path& path) {
    std::error_code ec;
    const auto target = std::filesystem::weakly_canonical(path, ec);
    for (auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(fd.path(), linkError) == target) return true;
    }
    return false;
  }

 private:
  std::filesystem::path m_folder;
  int m_logId = 0;
  std::vector<std::pair<LogType, std::string>> m_log;
};

}  // namespace korva::test
