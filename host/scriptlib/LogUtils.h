#pragma once
// The host's error log: the engine log, plus one file per run under the persistent folder's "LogError/".
#include <source_location>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace korva::host {

class LogUtils {
 public:
  // The persistent data folder followed by "/LogError/".
  static std::string LogErrorRootPath();
  // Full path of this run's log file; empty until the first error.
  static const std::string& logErrorPath();

  // Writes the text to the engine log at info level; isAppend changes nothing.
  static void Log(std::string_view log, bool isAppend = false);
  // Writes the text to the engine log at info level and appends an error entry to the run's file.
  // Returns false when the entry could not reach the file (it is then in the engine log only).
  static bool LogError(std::string_view log, bool containStackTrace = false,
                       std::source_location where = std::source_location::current());
  // Appends one entry for the error and exception kinds; other kinds write nothing. True when written.
  static bool LogToFile(std::string_view condition, std::string_view stackTrace, LogType type);
  // Opens the run's log file if it is not open yet, else flushes it.
  static void RefreshOrCreateFile();

  // Closes the file and forgets this run's path, so the next error starts a new file (tests).
  static void resetRun();
};

}  // namespace korva::host
