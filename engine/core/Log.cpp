#include "engine/core/Log.h"

#include <cstdio>
#include <vector>

namespace korva {

namespace {
struct Listeners {
  std::vector<std::pair<int, Log::Listener>> list;
  int nextId = 1;
  bool echo = true;
  bool colour = false;
  std::function<std::string()> prefix;
  int depth = 0;
};
Listeners& listeners() {
  static Listeners l;
  return l;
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
  // while memory ran out, say): without memory the line goes to stderr as it is, without the listeners.
  try {
    if (l.echo) {
      std::string prefix = l.prefix ? l.prefix() : std::string();
      const char* on = "";
      const char* off = "";
      if (l.colour && type != LogType::Log) {
        on = type == LogType::Warning ? "\033[33m" : "\033[31m";
        off = "\033[0m";
      }
      std::fprintf(stderr, "%s%s[%.*s] %.*s%s\n", prefix.c_str(), on, int(typeName(type).size()),
                   typeName(type).data(), int(message.size()), message.data(), off);
      if (!stack.empty() && type != LogType::Log && type != LogType::Warning)
        std::fprintf(stderr, "%.*s\n", int(stack.size()), stack.data());
    }
    // A listener that logs again must not recurse without bound.
    if (l.depth > 4) return;
    ++l.depth;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{l.depth};
    std::string msg(message), st(stack);
    auto copy = l.list;
    for (auto& [id, fn] : copy) fn(msg, st, type);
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
  listeners().echo = echo;
}

void Log::setEchoStyle(std::function<std::string()> prefix, bool colour) {
  listeners().prefix = std::move(prefix);
  listeners().colour = colour;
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
