#pragma once
// The engine log: every message has a kind, text and stack text; subscribers receive each one. Any thread
// may log; listeners run on the main thread only (a message logged elsewhere reaches them at the next
// drain of the main-thread queue, in the order its thread logged it).
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace korva {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

class Log {
 public:
  using Listener = std::function<void(const std::string& message, const std::string& stack, LogType type)>;
  static void info(std::string_view message, std::string_view stack = {}) noexcept {
    write(LogType::Log, message, stack);
  }
  static void warning(std::string_view message, std::string_view stack = {}) noexcept {
    write(LogType::Warning, message, stack);
  }
  static void error(std::string_view message, std::string_view stack = {}) noexcept {
    write(LogType::Error, message, stack);
  }
  static void exception(std::string_view message, std::string_view stack = {}) noexcept {
    write(LogType::Exception, message, stack);
  }
  static void assertion(std::string_view message, std::string_view stack = {}) noexcept {
    write(LogType::Assert, message, stack);
  }
  // Writes one message: to stderr when echo is on (at once, from any thread), then to every listener.
  // Never throws: when memory or a listener fails, the line still reaches stderr.
  static void write(LogType type, std::string_view message, std::string_view stack = {}) noexcept;
  // Adds a listener of the log-message event; returns its id. Main thread only, as is unsubscribe.
  static int subscribe(Listener listener);
  static void unsubscribe(int id);
  // Turns printing to stderr on or off (on by default).
  static void setEcho(bool echo);
  // How printed lines look: a prefix before each (the frame and game time, say) and colour by kind.
  static void setEchoStyle(std::function<std::string()> prefix, bool colour);
  static std::string_view typeName(LogType type);

  // Fills message and stack for an exception type it knows and returns true; layers above add their own
  // (the script layer gives Lua errors their traceback).
  using ExceptionDescriber = bool (*)(const std::exception& e, std::string& message, std::string& stack);
  static void addExceptionDescriber(ExceptionDescriber describer);
  // Logs a caught exception at exception level, described by the first describer that knows it.
  static void exception(const std::exception& e) noexcept;
};

}  // namespace korva
