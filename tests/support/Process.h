#pragma once
// Child processes for tests: start a program with its output in a file, wait for it, kill it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace korva::test {

// A started child process; the destructor kills it if it still runs.
class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts argv[0] (searched in PATH) with stdout and stderr appended to logFile (or /dev/null).
  // extraEnv entries ("NAME=value") are added to this process's environment, replacing its own of a name.
  ChildProcess(const std::vector<std::string>& argv, const std::string& logFile = "/dev/null",
               const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envText;
    auto nameOf = [](std::string_view e) { return e.substr(0, e.find('=') + 1); };
    for (char** e = environ; *e; ++e) {
      bool replaced = false;
      for (auto& x : extraEnv) replaced = replaced || nameOf(x) == nameOf(*e);
      if (!replaced) envText.emplace_back(*e);
    }
    for (auto& e : extraEnv) envText.push_back(e);
    std::vector<char*> env;
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int rc = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("Failed to start '" + argv[0] + "': error " + std::to_string(rc));
  }
  ChildProcess(ChildProcess&& o) noexcept : m_pid(o.m_pid), m_status(o.m_status) { o.m_pid = -1; }
  ChildProcess& operator=(ChildProcess&& o) noexcept {
    if (this != &o) {
      kill();
      m_pid = o.m_pid;
      m_status = o.m_status;
      o.m_pid = -1;
    }
    return *this;
  }
  ~ChildProcess() { kill(); }

  pid_t pid() const { return m_pid; }
  // True while the child has not exited (reaps it when it has).
  bool running() {
    if (m_pid <= 0) return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_status = status;
      m_pid = -1;
      return false;
    }
    return true;
  }
  // Waits up to limit for the child to exit; returns its exit code, or -1 when it is still running
  // or was ended by a signal.
  int wait(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (running()) {
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
  }
  // Sends SIGKILL and reaps the child.
  void kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_status = status;
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_status = 0;
};

// Runs a program to its end (at most limit) and returns its exit code (-1 when it did not end normally).
inline int runProgram(const std::vector<std::string>& argv, const std::string& logFile = "/dev/null",
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  ChildProcess child(argv, logFile);
  int code = child.wait(limit);
  child.kill();
  return code;
}

}  // namespace korva::test
