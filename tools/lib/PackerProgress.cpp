#include "tools/lib/PackerProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace korva::tools::packer {

std::string sizeText(long long bytes) {
  char buf[32];
  if (bytes >= 1 << 20)
    std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1048576.0);
  else
    std::snprintf(buf, sizeof buf, "%.1f KB", bytes / 1024.0);
  return buf;
}

namespace {

std::string bundleLine(int n, int total, const std::string& name, size_t assets, long long bytes,
                       std::string_view state) {
  // Built by appending: GCC 12 at -O3 misreads "[" + std::to_string(...) as an overlapping copy.
  std::string line = "[";
  line += std::to_string(n) + "/" + std::to_string(total) + "] " + name + ": " + std::to_string(assets) +
          " assets, " + sizeText(bytes) + ", " + std::string(state);
  return line;
}

class Lines : public Progress {
 public:
  explicit Lines(std::function<void(const std::string&)> say) : m_say(std::move(say)) {}
  void bundle(int n, int total, const std::string& name, size_t assets, long long bytes,
              std::string_view state) override {
    m_say(bundleLine(n, total, name, assets, bytes, state));
  }
  void line(const std::string& text) override { m_say(text); }

 private:
  std::function<void(const std::string&)> m_say;
};

// The status line of a terminal: each bundle replaces the last; other lines are printed above it.
class StatusLine : public Progress {
 public:
  StatusLine(std::FILE* out, bool colour, int columns) : m_out(out), m_colour(colour), m_columns(columns) {}
  ~StatusLine() override {
    if (m_shown) std::fputc('\n', m_out);
  }
  void bundle(int n, int total, const std::string& name, size_t assets, long long bytes,
              std::string_view state) override {
    std::string count = "[" + std::to_string(n) + "/" + std::to_string(total) + "] ";
    std::string rest = name + "  " + sizeText(bytes) + " (" + std::to_string(assets) + " assets, " +
                       std::string(state) + ")";
    draw(count, rest);
  }
  void line(const std::string& text) override {
    draw("", text, false);
    std::fputc('\n', m_out);
    m_width = 0;
    m_shown = false;
    std::fflush(m_out);
  }

 private:
  // Shows lead and text over the line, cut to the terminal's width when `fit` (so the line never wraps
  // and '\r' always returns to its start); lines that stay are shown whole.
  void draw(const std::string& lead, std::string text, bool fit = true) {
    size_t room = m_columns > 1 ? size_t(m_columns - 1) : 79;
    if (fit && lead.size() >= room) text.clear();
    else if (fit && lead.size() + text.size() > room) text.resize(room - lead.size());
    size_t width = lead.size() + text.size();
    std::fputc('\r', m_out);
    if (m_colour && !lead.empty()) std::fprintf(m_out, "\x1b[36m%s\x1b[0m", lead.c_str());
    else std::fputs(lead.c_str(), m_out);
    std::fputs(text.c_str(), m_out);
    // Blank what is left of a longer previous line.
    for (size_t i = width; i < m_width; ++i) std::fputc(' ', m_out);
    m_width = width;
    m_shown = true;
    std::fflush(m_out);
  }

  std::FILE* m_out;
  bool m_colour;
  int m_columns;
  size_t m_width = 0;  // visible characters of the line shown
  bool m_shown = false;
};

}  // namespace

std::unique_ptr<Progress> lineProgress(std::function<void(const std::string&)> say) {
  return std::make_unique<Lines>(std::move(say));
}

std::unique_ptr<Progress> consoleProgress(std::FILE* out, bool terminal, bool colour, int columns) {
  if (terminal) return std::make_unique<StatusLine>(out, colour, columns);
  // Flushed per line, so a pipe or a log file shows the progress as it happens.
  return lineProgress([out](const std::string& line) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
  });
}

std::unique_ptr<Progress> stdoutProgress() {
  bool terminal = ::isatty(1) == 1;
  struct winsize size {};
  int columns = terminal && ::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  return consoleProgress(stdout, terminal, !std::getenv("NO_COLOR"), columns);
}

}  // namespace korva::tools::packer
