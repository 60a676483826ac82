#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/core/MainThread.h"

namespace korva {

namespace {
// The listeners are the main thread's alone; the echo settings are shared with logging threads and read
// under the mutex, which also keeps a message and its stack together on stderr.
struct Listeners {
  std::vector<std::pair<int, Log::Listener>> list;
  int nextId = 1;
  int depth = 0;
  std::mutex echoMutex;
  bool echo = true;
  bool colour = false;
  std::function<std::string()> prefix;
};
Listeners& listeners() {
  static Listeners l;
  return l;
}

void echo(Listeners& l, LogType type, std::string_view message, std::string_view stack, bool withPrefix) {
  std::lock_guard lock(l.echoMutex);
  if (!l.echo) return;
  // The prefix reads the frame's clock, which belongs to the main thread.
  std::string prefix = withPrefix && l.prefix ? l.prefix() : std::string();
  const char* on = "";
  const char* off = "";
  if (l.colour && type != LogType::Log) {
    on = type == LogType::Warning ? "\033[33m" : "\033[31m";
    off = "\033[0m";
  }
  std::fprintf(stderr, "%s%s[%.*s] %.*s%s\n", prefix.c_str(), on, int(Log::typeName(type).size()),
               Log::typeName(type).data(), int(message.size()), message.data(), off);
  if (!stack.empty() && type != LogType::Log && type != LogType::Warning)
    std::fprintf(stderr, "%.*s\n", int(stack.size()), stack.data());
}

void deliver(Listeners& l, LogType type, const std::string& message, const std::string& stack) {
  // A listener that logs again must not recurse without bound.
  if (l.depth > 4) return;
  ++l.depth;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{l.depth};
  auto copy = l.list;
  for (auto& [id, fn] : copy) fn(message, stack, type);
}
}  // namespace

std::string_view Log::typeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "error";
    case LogType::Assert:
      return "assert";
    case LogType::Warning:
      return "warning";
    case LogType::Log:
      return "info";
    case LogType::Exception:
      return "exception";
  }
  return "info";
}

void Log::write(LogType type, std::string_view message, std::string_view stack) noexcept {
  auto& l = listeners();
  // Logging must not fail its caller, which is often handling a failure already (an exception caught
  // while memory ran out, say): without memory, or when a listener fails, the line still reaches stderr.
  try {
    bool main = MainThread::isMainThread();
    echo(l, type, message, stack, main);
    if (main) return deliver(l, type, std::string(message), std::string(stack));
    // Another thread's message reaches the listeners on the main thread, through the queue that keeps
    // each thread's messages in the order they were logged.
    MainThread::post(
        [type, msg = std::string(message), st = std::string(stack)] { deliver(listeners(), type, msg, st); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[%.*s] %.*s\n(a log listener failed: %s)\n", int(typeName(type).size()),
                 typeName(type).data(), int(message.size()), message.data(), e.what());
  }
}

int Log::subscribe(Listener listener) {
  auto& l = listeners();
  l.list.emplace_back(l.nextId, std::move(listener));
  return l.nextId++;
}

void Log::unsubscribe(int id) {
  std::erase_if(listeners().list, [id](const auto& e) { return e.first == id; });
}

void Log::setEcho(bool echo) {
  auto& l = listeners();
  std::lock_guard lock(l.echoMutex);
  l.echo = echo;
}

void Log::setEchoStyle(std::function<std::string()> prefix, bool colour) {
  auto& l = listeners();
  std::lock_guard lock(l.echoMutex);
  l.prefix = std::move(prefix);
  l.colour = colour;
}

}  // namespace korva

namespace korva {

namespace {
std::vector<Log::ExceptionDescriber>& describers() {
  static std::vector<Log::ExceptionDescriber> d;
  return d;
}
}  // namespace

void Log::addExceptionDescriber(ExceptionDescriber describer) {
  auto& d = describers();
  // Registering the same function twice has no effect, so a layer can be set up repeatedly.
  for (auto existing : d)
    if (existing == describer) return;
  d.push_back(describer);
}

void Log::exception(const std::exception& e) noexcept {
  try {
    std::string message, stack;
    for (auto describe : describers())
      if (describe(e, message, stack)) {
        write(LogType::Exception, message, stack);
        return;
      }
  } catch (const std::exception&) {
    // Describing took memory that is not there: the exception's own text needs none.
  }
  write(LogType::Exception, e.what());
}

}  // namespace korva
