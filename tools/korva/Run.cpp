/*
 * Plays a game or packs a project. Running parses the flags into an options record, checks how
 * they combine, and then either plays in this process or, when watching, hands the arguments to a
 * child process. The watcher compares snapshots of the project folder at short intervals, restarts
 * the child on a difference, and stops it on SIGINT or SIGTERM. Packing passes on two paths and a
 * job limit and turns exceptions into messages and code 1.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/korva/Commands.h"
#include "tools/lib/Cli.h"
#include "tools/lib/Packer.h"
#include "tools/lib/Runner.h"

namespace fs = std::filesystem;

namespace korva::tools {

namespace {
// What a watched project looks like: every file's size and time; a change in any is a change.
using Snapshot = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;

// ec ends the walk and keeps the entries found so far, while e concerns a single file, so one that
// vanishes meanwhile neither throws nor stops the others.
Snapshot snapshotOf(const fs::path& project) {
  Snapshot snap;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(project, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    snap[it->path().string()] = {it->file_size(e), it->last_write_time(e)};
  }
  return snap;
}

// The handler only stores the number, in a type that a signal handler may write; the loop in watch
// does the rest.
volatile std::sig_atomic_t g_watchSignal = 0;
extern "C" void onWatchSignal(int sig) {
  g_watchSignal = sig;
}

// Gives the parent the child's process id, or -1 when fork fails, which watch treats as no game
// running until the next change. The child itself does not return from here.
pid_t startChild(const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child ends quietly on kRestartSignal: a restart is no interruption.
  ::setenv(kWatchedRunVariable, "1", 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  // Reached only if execv fails. _exit leaves without running exit handlers or flushing output
  // buffers copied from the parent, and the watcher then reports code 127.
  std::perror("korva run --watch: Failed to start the game");
  ::_exit(127);
}

// Follows the shell's convention for signals: a child killed by SIGKILL, number 9, gives 137.
int exitCodeOfStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Runs the game in a child process and starts it again whenever a file of the project changes; the
// child packs the project first, which rewrites only what changed.
int watch(const fs::path& project, std::vector<std::string> childArgs) {
  g_watchSignal = 0;
  // exec puts caught signals back to their default action, so these handlers do not carry over
  // into the game.
  std::signal(SIGINT, onWatchSignal);
  std::signal(SIGTERM, onWatchSignal);
  // Taken before the child starts, so an edit made during its start is seen as a change.
  Snapshot seen = snapshotOf(project);
  pid_t child = startChild(childArgs);
  std::fprintf(stderr, "korva run: watching %s (Ctrl-C stops)\n", project.string().c_str());
  while (!g_watchSignal) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    // WNOHANG makes waitpid give 0 while the game still runs. Once it has ended, child becomes -1,
    // so that the code below does not signal an id the system may have given to another process.
    if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "korva run: the game ended with code %d; waiting for a change\n",
                   exitCodeOfStatus(status));
      child = -1;
    }
    Snapshot now = snapshotOf(project);
    if (now == seen) continue;
    // Stored before the restart, so files saved while the old game is ending show up as another
    // change on the next pass.
    seen = std::move(now);
    std::fprintf(stderr, "korva run: the project changed, restarting\n");
    // The old game is waited for before the new one starts, so the two do not run at once.
    if (child > 0) {
      ::kill(child, kRestartSignal);
      ::waitpid(child, &status, 0);
    }
    child = startChild(childArgs);
  }
  int sig = g_watchSignal;
  // Ctrl-C in a terminal reaches the child too, but a signal sent to the watcher alone does not,
  // so the child is told to stop in either case and then waited for.
  if (child > 0) {
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  // SIGINT is 2 and SIGTERM 15, giving 130 and 143.
  return 128 + sig;
}
}  // namespace

int runCommand(int argc, char** argv) {
  RunOptions opt;
  bool watchProject = false;
  CommandUsage usage = runUsage();
  // A count or a length that must be above zero: 0, negative numbers, nan and infinity are mistakes.
  auto positive = [](double& out, bool whole) {
    // out is held by reference, as the number must land in the caller's variable when the flag is
    // parsed; whole is copied because it is gone once positive returns. An empty string means the
    // value was accepted.
    return [&out, whole](const char* v) {
      std::string error = parseNumber(v, out);
      if (!error.empty()) return error;
      // Written as "not above 0" because comparing nan gives false, so nan is caught as well. With
      // whole set, 2.5 differs from its floor 2 and is refused.
      if (!(out > 0) || !std::isfinite(out) || (whole && out != std::floor(out)))
        return std::string(whole ? "needs a whole number above 0" : "needs a number of seconds above 0") +
               ", got '" + v + "'";
      return std::string();
    };
  };
  // -1 is left when the flag is absent and cannot be given by hand, since the check refuses it.
  // Counts are read as doubles for parseNumber and cast after parsing.
  double frames = -1;
  double screenshotFrame = -1;
  usage.flags = {
      {"--frames", "N", "stop after N frames", positive(frames, true)},
      {"--seconds", "S", "stop after S seconds of game time", positive(opt.seconds, false)},
      {"--dt", "D", "fixed frame time of D seconds, as fast as possible (default: real time)",
       positive(opt.dt, false)},
      {"--audio-out", "FILE", "write everything heard to a WAV file (32-bit float, 48 kHz stereo)",
       [&](const char* v) { return (opt.audioOut = v, std::string()); }},
      {"--data", "DIR", "persistent data folder (default: one per game under ~/.local/share/korva/data)",
       [&](const char* v) { return (opt.dataDir = v, std::string()); }},
      {"--wipe", "", "empty the persistent data folder first",
       [&](const char*) { return (opt.wipeData = true, std::string()); }},
      {"--strict", "", "end the run with code 1 at the first error logged, a script error included (for CI)",
       [&](const char*) { return (opt.strict = true, std::string()); }},
      {"--platform", "NAME", "platform name the game sees (default: Android)",
       [&](const char* v) { return (opt.platform = v, std::string()); }},
      {"--java-classpath", "CP", "on Android, embed a JVM with these classes for the SDK bridges",
       [&](const char* v) { return (opt.javaClassPath = v, std::string()); }},
      {"--set", "KEY=VALUE", "override a project setting (repeatable)",
       [&](const char* v) {
         std::string kv = v;
         // Only the first = splits, so a=b=c sets a to b=c. An empty value is allowed, an empty
         // key is not, and a repeated key keeps the last value.
         size_t eq = kv.find('=');
         if (eq == std::string::npos || eq == 0) return "needs key=value, got '" + kv + "'";
         opt.settings[kv.substr(0, eq)] = kv.substr(eq + 1);
         return std::string();
       }},
      {"--update-public-key", "HEX", "accept update packages signed with this Ed25519 key (64 hex digits)",
       [&](const char* v) {
         std::string key = v;
         bool hex = key.size() == 64 && key.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
         if (!hex) return std::string("needs 64 hexadecimal digits (as `korva keygen` writes)");
         opt.updatePublicKey = key;
         return std::string();
       }},
      {"--input", "FILE", "play recorded touches, keys and acceleration (JSON, as --record writes) into the run",
       [&](const char* v) { return (opt.inputScript = v, std::string()); }},
      {"--log-time", "", "prefix log lines with the frame number and game time",
       [&](const char*) { return (opt.logTime = true, std::string()); }},
      {"--verbose", "", "log every asset lookup that misses, not only the first of each path",
       [&](const char*) { return (opt.verbose = true, std::string()); }},
      {"--watch", "", "repack and restart the game whenever a file of the project changes",
       [&](const char*) { return (watchProject = true, std::string()); }},
      {"--window", "", "play in a desktop window (the mouse is touch 0; closing it quits)",
       [&](const char*) { return (opt.window = true, std::string()); }},
      {"--record", "FILE", "with --window, write the input played into a file that --input replays",
       [&](const char* v) { return (opt.record = v, std::string()); }},
      {"--no-render", "", "run without drawing (no GL needed)",
       [&](const char*) { return (opt.render = false, std::string()); }},
      {"--screenshot", "PNG", "write what the screen shows to a PNG file (after the last frame)",
       [&](const char* v) { return (opt.screenshot = v, std::string()); }},
      {"--screenshot-frame", "N", "take the screenshot after frame N instead", positive(screenshotFrame, true)},
      {"--screenshot-at", "N=PNG", "also write the screen after frame N to a PNG file (repeatable)",
       [&](const char* v) {
         std::string text = v;
         size_t eq = text.find('=');
         double frame = 0;
         // 3=out.png is kept as frame 3 with out.png; 3= is refused for its missing name and
         // 2.5=a.png for its fraction.
         if (eq == std::string::npos || eq + 1 == text.size() || !parseNumber(text.substr(0, eq).c_str(), frame).empty() ||
             frame < 1 || frame != std::floor(frame))
           return "needs N=PNG with a whole frame number above 0, got '" + text + "'";
         opt.screenshotsAt.emplace_back(long(frame), text.substr(eq + 1));
         return std::string();
       }},
      {"--size", "WxH", "screen size in pixels (default: 1080x1920)",
       [&](const char* v) {
         // The extra %c catches trailing text: 270x480 fills two fields and passes, 270x480p fills
         // three and is refused.
         char end = 0;
         if (std::sscanf(v, "%dx%d%c", &opt.width, &opt.height, &end) != 2 || opt.width <= 0 || opt.height <= 0 ||
             opt.width > 8192 || opt.height > 8192)
           return "needs WxH (1..8192 each), got '" + std::string(v) + "'";
         return std::string();
       }},
      {"--stats", "", "print draw calls, batches and rebuilt graphics per frame at the end",
       [&](const char*) { return (opt.stats = true, std::string()); }},
  };
  std::vector<std::string> args;
  if (Parsed p = parseArgs(usage, argc, argv, args); p != Parsed::Ok) return exitCodeOf(p);
  if (!args.empty()) opt.game = args[0];
  opt.frames = static_cast<long>(frames);
  opt.screenshotFrame = static_cast<long>(screenshotFrame);
  // These rules need several flags at once, so they are checked after parsing, whatever order the
  // flags came in.
  if (!opt.record.empty()) {
    if (!opt.window || !opt.render)
      return usageError(usage, "--record needs --window (and drawing): it records a person playing in the window");
    if (!opt.inputScript.empty())
      return usageError(usage, "--record and --input cannot be combined: record a person's play, then replay "
                               "the file headless with --input");
  }

  if (watchProject) {
    fs::path project = fs::absolute(opt.game.empty() ? demoGame() : opt.game);
    if (!fs::is_regular_file(project / kProjectFile) && !fs::is_directory(project / "lua"))
      return usageError(usage, "--watch needs a project folder (with korva.json or lua/), got '" +
                                   project.string() + "'");
    // The child gets the same arguments without --watch, or it would start a watcher of its own.
    // They have passed the checks above, so a mistake in a flag is reported once and not at each
    // restart.
    std::vector<std::string> child = {"korva", "run"};
    for (int i = 0; i < argc; ++i)
      if (std::string_view(argv[i]) != "--watch") child.emplace_back(argv[i]);
    // Without a game argument the demo's path is added, so the child plays the very folder being
    // watched.
    if (opt.game.empty()) child.push_back(project.string());
    return watch(project, child);
  }
  return runGame(opt);
}

// The flags are added in runCommand, as they write to variables that live there.
CommandUsage runUsage() {
  return {"run", "[game] [options]", "Play a packed game or a project folder (default: the demo).",
          "A project folder is packed first (only what changed is rewritten). Exit codes: the code given to\n"
          "Application.Quit; 0 when a frame or time limit ends the run; 1 when the game cannot boot (or, with\n"
          "--strict, an error was logged); 2 for a\n"
          "game that cannot be found, packed or configured; 130 / 143 after Ctrl-C / SIGTERM.",
          {}, 0, 1};
}

int packCommand(int argc, char** argv) {
  CommandUsage usage = packUsage();
  // Stays 0 when the flag is absent; it is read only after parseArgs has run.
  int jobs = 0;
  usage.flags = {jobsFlag("build at most N bundles at once (default: one per core)", jobs)};
  std::vector<std::string> args;
  if (Parsed p = parseArgs(usage, argc, argv, args); p != Parsed::Ok) return exitCodeOf(p);
  try {
    PackOptions options{args[0], args[1], {}};
    options.jobs = jobs;
    pack(options);
    return 0;
  } catch (const PackError& e) {
    // Each problem gets its own line, and the total is added only when there is more than one.
    for (const std::string& problem : e.problems()) std::fprintf(stderr, "korva pack: %s\n", problem.c_str());
    if (e.problems().size() > 1)
      std::fprintf(stderr, "korva pack: %zu problems; the pack did not complete\n", e.problems().size());
    return 1;
  } catch (const std::exception& e) {
    // Nothing may end a pack with an uncaught exception: say what failed and fail.
    std::fprintf(stderr, "korva pack: Failed to pack '%s': %s\n", args[0].c_str(), e.what());
    return 1;
  }
}

CommandUsage packUsage() {
  return {"pack", "<project> <out>", "Pack a project into bundles, the bundle manifest and the catalogue.",
          "Prints one line per bundle and a summary (on a terminal, one status line rewritten in place); bundles\n"
          "whose bytes did not change are not rewritten.",
          {}, 2, 2};
}

}  // namespace korva::tools
