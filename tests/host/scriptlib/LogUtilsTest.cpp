#include "host/scriptlib/LogUtils.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace korva::host {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class LogUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "korva-log-XXXXXX").string();
    root = mkdtemp(tmpl.data());
    Application::s.persistentDataPath = root.string();
    LogUtils::resetRun();
    listener = Log::subscribe(
        [this](const std::string& m, const std::string&, LogType t) { engine.emplace_back(t, m); });
  }
  void TearDown() override {
    Log::unsubscribe(listener);
    LogUtils::resetRun();
    fs::remove_all(root);
  }
  std::vector<fs::path> logFiles() const {
    std::vector<fs::path> out;
    if (fs::exists(root / "LogError"))
      for (const auto& e : fs::directory_iterator(root / "LogError")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path root;
  int listener = 0;
  std::vector<std::pair<LogType, std::string>> engine;
};

const std::string kTime = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

TEST_F(LogUtilsTest, ErrorsOfOneRunGoToOneFileOfEntries) {
  EXPECT_EQ(LogUtils::LogErrorRootPath(), root.string() + "/LogError/");
  EXPECT_TRUE(LogUtils::LogError("first failure"));
  EXPECT_TRUE(LogUtils::LogError("second\nfailure"));
  std::vector<fs::path> files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].string(), LogUtils::logErrorPath());
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(\d{13}\.log)")));
  std::regex entries("\n" + kTime + " 错误类型:Error\nfirst failure\n\n" + kTime +
                     " 错误类型:Error\nsecond\nfailure\n");
  EXPECT_TRUE(std::regex_match(readFile(files[0]), entries)) << readFile(files[0]);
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
  EXPECT_EQ(readFile(first), before);
  EXPECT_EQ(readFile(LogUtils::logErrorPath()).find("run one"), std::string::npos);
}

TEST_F(LogUtilsTest, OnlyErrorAndExceptionKindsAreWritten) {
  EXPECT_FALSE(LogUtils::LogToFile("warn", "", LogType::Warning));
  EXPECT_FALSE(LogUtils::LogToFile("info", "", LogType::Log));
  EXPECT_FALSE(LogUtils::LogToFile("assert", "", LogType::Assert));
  EXPECT_FALSE(fs::exists(root / "LogError"));
  EXPECT_TRUE(LogUtils::logErrorPath().empty());

  EXPECT_TRUE(LogUtils::LogToFile("boom", "at Foo.Bar", LogType::Exception));
  EXPECT_TRUE(std::regex_match(readFile(LogUtils::logErrorPath()),
                               std::regex("\n" + kTime + " 错误类型:Exception\nboom\nat Foo.Bar\n")));
}

TEST_F(LogUtilsTest, StackTextNamesTheCaller) {
  LogUtils::LogError("with stack", true);
  std::string text = readFile(LogUtils::logErrorPath());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("with stack\nat (.*)\n$")));
  EXPECT_NE(m[1].str().find("LogUtilsTest.cpp:"), std::string::npos) << m[1];
}

TEST_F(LogUtilsTest, AFolderThatCannotBeMadeLeavesTheEngineLogOnly) {
  std::ofstream(root / "blocker") << "a file where the folder should be";
  Application::s.persistentDataPath = (root / "blocker").string();
  EXPECT_FALSE(LogUtils::LogError("lost entry"));
  // The entry and the creation failure reach the engine log once each; nothing loops.
  ASSERT_EQ(engine.size(), 2u);
  EXPECT_EQ(engine[0].second, "lost entry");
  EXPECT_TRUE(engine[1].second.starts_with("创建文件失败：Failed to create folder '")) << engine[1].second;
  // The run keeps its file name and tries again at the next error.
  std::string name = fs::path(LogUtils::logErrorPath()).filename().string();
  fs::remove(root / "blocker");
  fs::create_directory(root / "blocker");
  EXPECT_TRUE(LogUtils::LogError("kept entry"));
  EXPECT_EQ(fs::path(LogUtils::logErrorPath()).filename().string(), name);
  EXPECT_NE(readFile(LogUtils::logErrorPath()).find("kept entry"), std::string::npos);
}

TEST_F(LogUtilsTest, AnEntrySurvivesTheProcessBeingKilledAtOnce) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log::setEcho(false);
    LogUtils::LogError("written just before the kill");
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  std::vector<fs::path> files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(readFile(files[0]),
                               std::regex("\n" + kTime + " 错误类型:Error\nwritten just before the kill\n")));
}

}  // namespace
}  // namespace korva::host
