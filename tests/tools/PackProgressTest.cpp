// What `korva pack` prints while it works: on a terminal one line rewritten in place, in a file or pipe
// plain lines. The command runs as its own process, on a real pseudo-terminal where one is needed.
#include <poll.h>
#include <pty.h>
#include <termios.h>

#include <cstring>
#include <optional>

#include "tests/host/assets/AssetGame.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

constexpr const char* kKorva = KORVA_BINARY_DIR "/korva";

class PackProgressTest : public GameTest {
 protected:
  PackProgressTest() {
    script("Update/LuaGame", "LuaGame = {}");
    for (const char* folder : {"alpha", "beta", "a_bundle_whose_name_is_far_too_long_for_the_narrow_terminal"})
      write(project / "assets" / folder / "x.txt", std::string(3000, 'x'));
  }

  // Runs `korva pack` on a pseudo-terminal `columns` wide (raw, so the bytes arrive as written) and
  // returns everything it printed; nothing when this machine gives no pseudo-terminal.
  std::optional<std::string> packOnTerminal(int columns, bool noColour) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    struct termios raw {};
    cfmakeraw(&raw);
    // Everything the child needs is made before the fork: it only calls execve.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("NO_COLOR=")) envText.emplace_back(*e);
    if (noColour) envText.emplace_back("NO_COLOR=1");
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    std::string projectArg = project.string(), packedArg = packed.string();
    char* argv[] = {const_cast<char*>(kKorva), const_cast<char*>("pack"), projectArg.data(), packedArg.data(),
                    nullptr};
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, &raw, &size);
    if (pid == 0) {
      ::execve(kKorva, argv, env.data());
      ::_exit(127);
    }
    if (pid < 0) return std::nullopt;
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
      struct pollfd p {master, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;  // EIO once the child has closed the terminal
      out.append(buf, size_t(n));
    }
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (reaped != pid) {
      ::kill(pid, SIGKILL);  // still running after the time allowed
      ::waitpid(pid, &status, 0);
    }
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return out;
  }
};

// The text without its colour codes ("\x1b[" digits and ';' "m").
std::string withoutColour(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "\x1b[") == 0) {
      size_t end = s.find_first_not_of("0123456789;", i + 2);
      if (end != std::string::npos && s[end] == 'm') {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

TEST_F(PackProgressTest, ATerminalShowsOneLineRewrittenInPlace) {
  struct Case {
    bool noColour;
    bool coloured;
  };
  for (Case c : {Case{false, true}, Case{true, false}}) {
    fs::remove_all(packed);
    std::optional<std::string> shown = packOnTerminal(40, c.noColour);
    if (!shown) GTEST_SKIP() << "no pseudo-terminal here: " << std::strerror(errno);
    const std::string& out = *shown;
    SCOPED_TRACE(::testing::PrintToString(out));
    EXPECT_EQ(out.find("\x1b[") != std::string::npos, c.coloured);
    std::string text = withoutColour(out);
    // Every bundle goes over the one line; only the summary ends it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    ASSERT_TRUE(text.ends_with("\n"));
    EXPECT_NE(text.find("\r[2/5] alpha  3.0 KB (1 assets, written)"), std::string::npos);
    EXPECT_NE(text.find("\r[5/5] StreamingAssets"), std::string::npos);
    // Each state of the line fits the 40 columns (the long name is cut), and covers all of the one
    // before, so nothing of a longer name is left behind. The summary stays whole.
    std::vector<std::string> states;
    for (size_t from = 0, to; from < text.size(); from = to + 1) {
      to = text.find_first_of("\r\n", from);
      if (to == std::string::npos) to = text.size();
      if (to > from) states.push_back(text.substr(from, to - from));
    }
    ASSERT_EQ(states.size(), 6u);
    EXPECT_TRUE(states.back().starts_with("packed 5 bundles (5 written, 0 unchanged, 0 removed)"));
    EXPECT_EQ(states[0].substr(0, 16), "[1/5] a_bundle_w");
    for (size_t i = 0; i + 1 < states.size(); ++i) EXPECT_LE(states[i].size(), 39u) << states[i];
    for (size_t i = 1; i < states.size(); ++i) {
      size_t shown = states[i - 1].find_last_not_of(' ') + 1;
      EXPECT_GE(states[i].size(), shown) << states[i];
    }
  }
}

TEST_F(PackProgressTest, AFileGetsPlainLines) {
  const fs::path log = root / "pack.log";
  ChildProcess child({kKorva, "pack", project.string(), packed.string()}, log.string());
  ASSERT_EQ(child.wait(std::chrono::milliseconds(60000)), 0);
  std::ifstream in(log);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_NE(text.find("\n[2/5] alpha: 1 assets, 3.0 KB, written\n[3/5] beta: "), std::string::npos) << text;
  EXPECT_NE(text.find("\npacked 5 bundles (5 written, 0 unchanged, 0 removed)"), std::string::npos) << text;
}

}  // namespace
}  // namespace korva::test
