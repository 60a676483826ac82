/*
 * Checks that LogUtils writes errors and exceptions to one file per run under the persistent data
 * folder and also passes error texts to the engine log. The chosen file name is process-wide
 * state, so the fixture gives each test its own root folder and calls resetRun before and after
 * it, while a subscriber collects what reaches the engine log. File contents are compared after
 * withTimesMarked has replaced the time stamps, which differ from run to run. One test forks a
 * child and kills it to show that an entry has left the process by the time LogError returns.
 */
#include "host/scriptlib/LogUtils.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace korva::host {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  // A file that cannot be opened reads as empty text, so the comparison in the test fails rather
  // than this helper.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class LogUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "korva-log-XXXXXX").string();
    // mkdtemp writes the unique name over the six X in place, so it needs a writable buffer that
    // ends in a zero byte.
    root = mkdtemp(tmpl.data());
    Application::s.persistentDataPath = root.string();
    // Forgets the file name of an earlier test, which would point into that test's deleted folder.
    LogUtils::resetRun();
    listener = Log::subscribe(
        [this](const std::string& m, const std::string&, LogType t) { engine.emplace_back(t, m); });
  }
  void TearDown() override {
    // The listener captures this, so it must not outlive the fixture.
    Log::unsubscribe(listener);
    LogUtils::resetRun();
    fs::remove_all(root);
  }
  std::vector<fs::path> logFiles() const {
    std::vector<fs::path> out;
    // The folder may not exist yet, and directory_iterator throws for a missing one.
    if (fs::exists(root / "LogError"))
      for (const auto& e : fs::directory_iterator(root / "LogError")) out.push_back(e.path());
    // Directory order is unspecified; sorting by name makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path root;
  int listener = 0;
  std::vector<std::pair<LogType, std::string>> engine;
};

// The file's text with every leading "yyyy-MM-dd HH:mm:ss" of a line replaced by "<time>".
std::string withTimesMarked(const std::string& text) {
  // A d matches one digit and other characters match themselves, 19 characters in all.
  static constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
  std::string out;
  size_t start = 0;
  // With <=, text that ends in a line break gets a last pass over an empty line, which adds
  // nothing and then leaves through the npos check.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The length is settled before the loop, so line[i] cannot run past the end of a short line.
    bool stamped = line.size() >= shape.size();
    for (size_t i = 0; stamped && i < shape.size(); ++i)
      stamped =
          shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == shape[i];
    out += stamped ? "<time>" + line.substr(shape.size()) : line;
    if (end == std::string::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

bool isLogFileName(const std::string& name) {
  // Thirteen digits, the length of a present-day millisecond count since 1970, plus the four
  // characters of .log make 17. Checking the length first keeps begin() + 13 in range.
  return name.size() == 17 && name.ends_with(".log") &&
         std::all_of(name.begin(), name.begin() + 13,
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

TEST_F(LogUtilsTest, ErrorsOfOneRunGoToOneFileOfEntries) {
  EXPECT_EQ(LogUtils::LogErrorRootPath(), root.string() + "/LogError/");
  EXPECT_TRUE(LogUtils::LogError("first failure"));
  EXPECT_TRUE(LogUtils::LogError("second\nfailure"));
  std::vector<fs::path> files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].string(), LogUtils::logErrorPath());
  EXPECT_TRUE(isLogFileName(files[0].filename().string())) << files[0];
  // Each entry starts with a line break, which leaves a blank line between two entries, and line
  // breaks inside a message are kept.
  EXPECT_EQ(withTimesMarked(readFile(files[0])),
            "\n<time> 错误类型:Error\nfirst failure\n\n<time> 错误类型:Error\nsecond\nfailure\n");
  // The engine log gets each text at info level.
  ASSERT_EQ(engine.size(), 2u);
  EXPECT_EQ(engine[0], std::make_pair(LogType::Log, std::string("first failure")));
}

TEST_F(LogUtilsTest, ANewRunStartsANewFileAndLeavesTheOldOne) {
  LogUtils::LogError("run one");
  fs::path first = LogUtils::logErrorPath();
  std::string before = readFile(first);
  LogUtils::resetRun();
  std::this_thread::sleep_for(std::chrono::milliseconds(3));  // a later millisecond names the next file
  LogUtils::LogError("run two");
  ASSERT_EQ(logFiles().size(), 2u);
  EXPECT_NE(LogUtils::logErrorPath(), first.string());
  // The text was read before the reset, so equality shows that the second run did not touch the
  // first file.
  EXPECT_EQ(readFile(first), before);
  EXPECT_EQ(readFile(LogUtils::logErrorPath()).find("run one"), std::string::npos);
}

TEST_F(LogUtilsTest, OnlyErrorAndExceptionKindsAreWritten) {
  EXPECT_FALSE(LogUtils::LogToFile("warn", "", LogType::Warning));
  EXPECT_FALSE(LogUtils::LogToFile("info", "", LogType::Log));
  EXPECT_FALSE(LogUtils::LogToFile("assert", "", LogType::Assert));
  // Rejected kinds leave no trace: neither the folder nor a file name for the run exists yet.
  EXPECT_FALSE(fs::exists(root / "LogError"));
  EXPECT_TRUE(LogUtils::logErrorPath().empty());

  EXPECT_TRUE(LogUtils::LogToFile("boom", "at Foo.Bar", LogType::Exception));
  EXPECT_EQ(withTimesMarked(readFile(LogUtils::logErrorPath())),
            "\n<time> 错误类型:Exception\nboom\nat Foo.Bar\n");
}

TEST_F(LogUtilsTest, StackTextNamesTheCaller) {
  LogUtils::LogError("with stack", true);
  std::string text = readFile(LogUtils::logErrorPath());
  size_t at = text.find("with stack\nat ");
  ASSERT_NE(at, std::string::npos) << text;
  // "with stack" and its line break are 11 characters, so the frame begins at "at ". Its sole line
  // break is its last character, which means exactly one frame was written.
  std::string frame = text.substr(at + 11);
  EXPECT_TRUE(frame.ends_with("\n")) << frame;
  EXPECT_EQ(frame.find('\n'), frame.size() - 1) << frame;
  // The frame names the calling test's source file, not the logger's.
  EXPECT_NE(frame.find("LogUtilsTest.cpp:"), std::string::npos) << frame;
}

TEST_F(LogUtilsTest, AFolderThatCannotBeMadeLeavesTheEngineLogOnly) {
  std::ofstream(root / "blocker") << "a file where the folder should be";
  // The data path now names a regular file, so no LogError folder can be made beneath it.
  Application::s.persistentDataPath = (root / "blocker").string();
  EXPECT_FALSE(LogUtils::LogError("lost entry"));
  // The entry and the creation failure reach the engine log once each; nothing loops.
  ASSERT_EQ(engine.size(), 2u);
  EXPECT_EQ(engine[0].second, "lost entry");
  EXPECT_TRUE(engine[1].second.starts_with("创建文件失败：Failed to create folder '")) << engine[1].second;
  // The run keeps its file name and tries again at the next error.
  std::string name = fs::path(LogUtils::logErrorPath()).filename().string();
  fs::remove(root / "blocker");
  // A folder takes the blocker's name, so the path set above becomes usable without a reset of the
  // run.
  fs::create_directory(root / "blocker");
  EXPECT_TRUE(LogUtils::LogError("kept entry"));
  EXPECT_EQ(fs::path(LogUtils::logErrorPath()).filename().string(), name);
  EXPECT_NE(readFile(LogUtils::logErrorPath()).find("kept entry"), std::string::npos);
}

TEST_F(LogUtilsTest, AnEntrySurvivesTheProcessBeingKilledAtOnce) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // After the fork this changes the child's copy of the setting, not the parent's.
    Log::setEcho(false);
    LogUtils::LogError("written just before the kill");
    // SIGKILL cannot be caught, so no destructor or exit handler runs and text still held in a
    // stream buffer would be lost.
    raise(SIGKILL);
    // Reached just if the signal did not end the child. It keeps the child from going on with the
    // remaining tests, and the parent then fails at WIFSIGNALED.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  std::vector<fs::path> files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(withTimesMarked(readFile(files[0])), "\n<time> 错误类型:Error\nwritten just before the kill\n");
}

}  // namespace
}  // namespace korva::host
