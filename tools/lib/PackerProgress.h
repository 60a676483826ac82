#pragma once
// Where a pack's progress goes: one line per bundle and a summary for a caller or a pipe, or, on a
// terminal, one status line rewritten in place. Internal to the packer.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korva::tools::packer {

class Progress {
 public:
  virtual ~Progress() = default;
  // Bundle n of total is done (reported in name order); state is "written", "unchanged" or "up to date".
  virtual void bundle(int n, int total, const std::string& name, size_t assets, long long bytes,
                      std::string_view state) = 0;
  // Any other line: a removed bundle, or the summary, which comes last.
  virtual void line(const std::string& text) = 0;
};

// Each bundle and line as a line of text to the callback.
std::unique_ptr<Progress> lineProgress(std::function<void(const std::string&)> say);
// On out: when it is a terminal, the bundles on one line rewritten in place ('\r', the rest of the old
// line blanked, cut to `columns`), coloured unless colour is false; otherwise plain lines, flushed each.
std::unique_ptr<Progress> consoleProgress(std::FILE* out, bool terminal, bool colour, int columns);
// consoleProgress for stdout: a terminal when isatty says so, colour unless NO_COLOR is set.
std::unique_ptr<Progress> stdoutProgress();

// "12.3 MB" / "4.0 KB".
std::string sizeText(long long bytes);

}  // namespace korva::tools::packer
