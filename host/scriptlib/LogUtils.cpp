#include "host/scriptlib/LogUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/Application.h"
#include "host/Messages.h"
#include "host/scriptlib/MiscUtils.h"

namespace korva::host {

namespace {
struct State {
  std::string path;
  std::FILE* file = nullptr;
  // Set while the file is being created: a failure reported from there reaches the engine log only,
  // instead of coming back here for ever.
  bool opening = false;
};
State& state() {
  static State s;
  return s;
}

std::string_view kindName(LogType type) {
  return type == LogType::Exception ? "Exception" : "Error";
}
}  // namespace

std::string LogUtils::LogErrorRootPath() {
  return Application::persistentDataPath() + "/LogError/";
}

const std::string& LogUtils::logErrorPath() {
  return state().path;
}

void LogUtils::Log(std::string_view log, bool /*isAppend*/) {
  korva::Log::info(log);
}

bool LogUtils::LogError(std::string_view log, bool containStackTrace, std::source_location where) {
  korva::Log::info(log);
  std::string stack;
  if (containStackTrace)
    stack = std::string("at ") + where.function_name() + " (" + where.file_name() + ":" +
            std::to_string(where.line()) + ")";
  return LogToFile(log, stack, LogType::Error);
}

bool LogUtils::LogToFile(std::string_view condition, std::string_view stackTrace, LogType type) {
  if (type != LogType::Error && type != LogType::Exception) return false;
  State& s = state();
  if (s.opening) return false;
  RefreshOrCreateFile();
  if (!s.file) return false;
  std::string entry(1, '\n');
  entry.append(DateTime::now().toString()).append(" 错误类型:").append(kindName(type)).append("\n");
  entry.append(condition).append("\n");
  if (!stackTrace.empty()) entry.append(stackTrace).append("\n");
  // One flush per entry: the bytes reach the kernel at once and survive a crash of the process.
  bool ok = std::fwrite(entry.data(), 1, entry.size(), s.file) == entry.size();
  return std::fflush(s.file) == 0 && ok;
}

void LogUtils::RefreshOrCreateFile() {
  State& s = state();
  if (s.file) {
    std::error_code ec;
    if (std::filesystem::exists(s.path, ec)) std::fflush(s.file);
    return;
  }
  // The name is fixed by the first error of the run; a file that could not be made is tried again
  // at the next error, under the same name.
  if (s.path.empty())
    s.path = LogErrorRootPath() +
             std::to_string(MiscUtils::DateTimeToTimestampInMilliseconds(DateTime::now())) + ".log";
  s.opening = true;
  bool created = MiscUtils::CreateTextFile(s.path, "");
  if (created) {
    s.file = std::fopen(s.path.c_str(), "we");
    if (!s.file) korva::Log::info(msg::format(msg::kOpenLogFile, {s.path, std::strerror(errno)}));
  }
  s.opening = false;
}

void LogUtils::resetRun() {
  State& s = state();
  if (s.file) std::fclose(s.file);
  s = State{};
}

}  // namespace korva::host
