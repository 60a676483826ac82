// `korva test [game] [cases...]`: a game's screen tests. Each case plays the packed game headless in a
// process of its own, with a fixed frame time, and compares its screenshots with the reference pictures.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "tools/korva/Commands.h"
#include "tools/lib/Cli.h"
#include "tools/lib/Packer.h"
#include "tools/lib/Runner.h"
#include "tools/lib/ScreenTest.h"

// POSIX leaves it to the program to declare environ. runEnvironment() walks it up to the null
// pointer that ends it.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace korva::tools {

namespace {

struct TestOptions {
  bool update = false;  // rewrite every reference picture
  bool ci = false;      // a missing reference fails instead of being written
  // testCommand() also lowers the number to the count of cases, so 8 jobs for 3 cases start at
  // most 3 runs.
  int jobs = 0;         // cases run at once; 0: one per core
};

// One case on its way: read, running, then judged.
struct Job {
  ScreenCase c;
  std::string unusable;  // why the case file cannot be used; empty when it can
  fs::path work;         // its own temporary folder: data, screenshots, input, log
  // Set by the spawn in start(). Once waitpid() in runAll() has reaped the run, the job leaves the
  // running list and the number is not used again.
  pid_t pid = -1;
  // Both are set only after a spawn that worked. The steady clock keeps the deadline right when
  // the wall clock is changed.
  Clock::time_point started, deadline;
  // The exit code, or 128 plus the signal number for a run that a signal ended.
  int code = -1;
  bool timedOut = false;
  // Also true for a case that never started. runAll() prints a case only when this is set for it
  // and for every case before it.
  bool finished = false;
  double seconds = 0;
  std::string verdict;  // "ok", "new", "updated" or "FAIL"
  std::string detail;
};

// A path as the user reads it: relative to the current folder when it lies inside it.
std::string shown(const fs::path& p) {
  // With /a/b as the current folder, /a/b/tests/x.png is shown as tests/x.png, while /a/c/x.png
  // would start with ".." and is shown as it was given.
  std::error_code ec;
  fs::path rel = fs::proximate(p, ec);
  return !ec && !rel.empty() && *rel.begin() != ".." ? rel.string() : p.string();
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

// The case files named on the command line ("main", "tests/main.json"), or every tests/*.json of the
// project; empty (and said) when there is none.
std::vector<fs::path> caseFiles(const fs::path& project, const std::vector<std::string>& names, std::string& error) {
  std::vector<fs::path> files;
  for (const std::string& name : names) {
    // "main" is tried as a path first, then as <project>/tests/main.json, so an existing file wins
    // over a case of that name.
    fs::path asGiven = name, inTests = project / "tests" / (name + ".json");
    if (fs::is_regular_file(asGiven))
      files.push_back(asGiven);
    else if (!project.empty() && fs::is_regular_file(inTests))
      files.push_back(inTests);
    else
      error = "no case '" + name + "': neither a file nor " + inTests.string();
  }
  // Names that were given are final, even when one was not found: the caller checks error before
  // it uses the list. A packed game comes with an empty project and so has no tests folder to
  // search.
  if (!names.empty() || project.empty()) return files;
  std::error_code ec;
  // The forms that take an error code turn a missing tests folder into an empty list, and so into
  // the message below, instead of an exception.
  for (auto it = fs::directory_iterator(project / "tests", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
  // A folder is listed in no fixed order. Sorting gives the cases, their printed lines and their
  // numbered work folders the same order on every run.
  std::sort(files.begin(), files.end());
  if (files.empty())
    error = "no cases: " + (project / "tests").string() + " holds no .json case (`korva new` writes an example)";
  return files;
}

// The `korva run` arguments that play a case.
std::vector<std::string> runArguments(const Job& job, const fs::path& packed) {
  const ScreenCase& c = job.c;
  char dt[32];
  // 17 significant digits are enough to read a double back from text unchanged; 0.1 is passed as
  // 0.10000000000000001.
  std::snprintf(dt, sizeof dt, "%.17g", c.dt);
  // The first entry is the program's name, the second the command. Data and screenshots go into
  // the job's own folder, so that runs going at once do not write over each other.
  std::vector<std::string> args = {"korva",    "run",  packed.string(), "--dt", dt, "--frames", std::to_string(c.frames),
                                   "--size",   std::to_string(c.width) + "x" + std::to_string(c.height),
                                   "--data",   (job.work / "data").string(), "--wipe"};
  // A shot "menu" at frame 30 becomes "30=<work>/menu.png", the path where judge() looks for it.
  for (const ScreenCase::Shot& s : c.shots)
    args.insert(args.end(), {"--screenshot-at", std::to_string(s.frame) + "=" + (job.work / (s.name + ".png")).string()});
  if (!c.inputFile.empty()) args.insert(args.end(), {"--input", c.inputFile.string()});
  // start() has written the case's inline text to this file by the time the run begins.
  if (!c.inputText.empty()) args.insert(args.end(), {"--input", (job.work / "input.json").string()});
  for (const auto& [key, value] : c.settings) args.insert(args.end(), {"--set", key + "=" + value});
  return args;
}

// Starts this program as `korva run`, its output into the job's log; false (with the reason in the job)
// when it cannot be started.
bool start(Job& job, const fs::path& packed, const std::vector<std::string>& environment) {
  std::error_code ec;
  fs::create_directories(job.work, ec);
  if (!job.c.inputText.empty()) {
    std::string error;
    if (!writeFileAtomically((job.work / "input.json").string(), job.c.inputText, error)) {
      job.detail = "Failed to write its input script: " + error;
      return false;
    }
  }
  std::vector<std::string> args = runArguments(job, packed);
  // posix_spawn() wants arrays of char* that end in a null pointer. These pointers reach into args
  // and environment, so neither may change or go away before the call returns.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string log = (job.work / "run.log").string();
  posix_spawn_file_actions_t actions;
  // The actions take effect in the child in the order they are added: input from /dev/null, output
  // into a fresh run.log, then errors to the same place as output. The dup2 must come after the
  // open, or errors would go to this program's own stdout and be absent from the log that judge()
  // reads.
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // /proc/self/exe is the program now running, so the cases are played by this same build whatever
  // PATH holds. posix_spawn() returns the error number itself rather than setting errno.
  int failed = posix_spawn(&job.pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    job.detail = std::string("Failed to start the run: ") + std::strerror(failed);
    return false;
  }
  job.started = Clock::now();
  // The timeout is in seconds and may have a fraction: 1.5 becomes 1500 ms. It counts from after
  // the spawn, so time spent waiting for a free slot is not charged to the case.
  job.deadline = job.started + std::chrono::milliseconds(long(job.c.timeout * 1000));
  return true;
}

// The environment of the runs: plain log lines, and the software renderer's threads shared out among
// the runs that go at once.
std::vector<std::string> runEnvironment(int jobs) {
  std::vector<std::string> env;
  bool threads = false;
  for (char** e = environ; *e; ++e) {
    std::string_view v = *e;
    // An inherited NO_COLOR would stand beside the one added below, and kWatchedRunVariable is not
    // handed on to the runs.
    if (v.starts_with("NO_COLOR=") || v.starts_with(kWatchedRunVariable + std::string("="))) continue;
    threads = threads || v.starts_with("LP_NUM_THREADS=");
    env.emplace_back(v);
  }
  env.push_back("NO_COLOR=1");
  // hardware_concurrency() may return 0 when the number is unknown.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // A value set by the user is passed on as it is. Otherwise 16 cores and 4 jobs give each run 4
  // threads; 4 cores and 8 jobs would give 0, which is raised to 1.
  if (!threads) env.push_back("LP_NUM_THREADS=" + std::to_string(std::max(1u, cores / unsigned(std::max(1, jobs)))));
  return env;
}

// Writes the picture, or says why it could not be written.
bool save(const fs::path& file, const ImageData& picture, std::vector<std::string>& problems) {
  // A failure goes into judge()'s list of problems, so a picture that cannot be written fails the
  // case.
  std::string error;
  if (writePicture(file, picture, error)) return true;
  problems.push_back("Failed to write '" + file.string() + "': " + error);
  return false;
}

// Judges a finished run: its exit code, its log lines, then each screenshot against its reference.
void judge(Job& job, const TestOptions& opt) {
  const ScreenCase& c = job.c;
  // Problems are gathered rather than returned at the first one, so one printed line names all
  // that went wrong. A single entry is enough to fail the case.
  std::vector<std::string> problems, written;
  // A run stopped by SIGKILL has code 137, which would only repeat the timeout as a wrong exit
  // code, so just one of the two is reported.
  if (job.timedOut)
    problems.push_back("the run did not end within " + std::to_string(int(c.timeout)) + " s and was stopped");
  else if (job.code != c.exitCode)
    problems.push_back("the run ended with code " + std::to_string(job.code) + ", not " + std::to_string(c.exitCode));
  std::string log = readTextFile(job.work / "run.log");
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Each wanted text must appear somewhere within a single line; a text that spans two lines is
  // not found.
  for (const std::string& want : c.expect)
    if (std::none_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(want) != std::string::npos; }))
      problems.push_back("the log has no line with \"" + want + "\"");
  for (const std::string& unwanted : c.forbid)
    for (const std::string& l : lines)
      if (l.find(unwanted) != std::string::npos) {
        // The quote is cut to 160 bytes and only the first match is reported, so that a message
        // logged on every frame does not flood the result.
        problems.push_back("the log has \"" + l.substr(0, 160) + "\"");
        break;
      }
  for (const ScreenCase::Shot& shot : c.shots) {
    fs::path actualFile = job.work / (shot.name + ".png"), reference = c.reference(shot);
    ImageData actual, expected;
    std::string error;
    // A run that ended early may not have reached this frame. The other shots are still checked.
    if (!fs::exists(actualFile)) {
      problems.push_back("no screenshot of frame " + std::to_string(shot.frame) + " ('" + shot.name + "') was taken");
      continue;
    }
    if (!readPicture(actualFile, actual, error)) {
      problems.push_back("Failed to read the screenshot '" + actualFile.string() + "': " + error);
      continue;
    }
    bool hasReference = fs::exists(reference);
    // With --update an existing reference is replaced without being compared. Without it, a
    // picture is written only where no reference exists, and with --ci not even then.
    if (opt.update || !hasReference) {
      if (!hasReference && opt.ci) {
        problems.push_back(shot.name + " has no reference picture " + shown(reference) +
                           " (`korva test --update` writes it)");
      } else if (save(reference, actual, problems)) {
        written.push_back(shown(reference));
      }
      continue;
    }
    if (!readPicture(reference, expected, error)) {
      problems.push_back("Failed to read the reference '" + shown(reference) + "': " + error);
      continue;
    }
    PictureDifference d = comparePictures(actual, expected, c.channelTolerance);
    // The channel tolerance goes into the comparison, and the pixel tolerance limits the count
    // that comes out of it. With a pixel tolerance of 10, 10 differing pixels pass and 11 fail.
    if (d.sameSize && d.pixels <= c.pixelTolerance) continue;
    // These go beside the references because testCommand() deletes the work folder when all cases
    // are done.
    fs::path actualCopy = c.references / (shot.name + ".actual.png"), diff = c.references / (shot.name + ".diff.png");
    save(actualCopy, actual, problems);
    if (!d.sameSize) {
      problems.push_back(shot.name + " is " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                         ", its reference " + std::to_string(expected.width) + "x" + std::to_string(expected.height) +
                         " -> " + shown(actualCopy));
      continue;
    }
    save(diff, differencePicture(actual, expected, c.channelTolerance), problems);
    problems.push_back(shot.name + " differs in " + std::to_string(d.pixels) + " pixels (by up to " +
                       std::to_string(d.most) + " of 255) -> " + shown(diff));
  }
  std::error_code ec;
  if (!problems.empty()) {
    // The folder may not exist yet, for instance when no reference was ever written. The log is
    // copied here because the original goes away with the work folder, and the message names the
    // copy.
    fs::create_directories(c.references, ec);
    fs::copy_file(job.work / "run.log", c.references / "run.actual.log", fs::copy_options::overwrite_existing, ec);
    job.verdict = "FAIL";
    job.detail = joined(problems, "; ") + " (log: " + shown(c.references / "run.actual.log") + ")";
    return;
  }
  // A case that passes leaves none of an earlier failure's pictures behind.
  fs::remove(c.references / "run.actual.log", ec);
  for (const ScreenCase::Shot& shot : c.shots) {
    // Removing a file that does not exist is no error, so nothing has to be checked first.
    fs::remove(c.references / (shot.name + ".actual.png"), ec);
    fs::remove(c.references / (shot.name + ".diff.png"), ec);
  }
  char took[64];
  std::snprintf(took, sizeof took, "%zu screenshots, %.2f s", c.shots.size(), job.seconds);
  // One written picture is enough for "new": a case with three shots, two of them compared and one
  // without a reference, is "new" and names the written file.
  job.verdict = written.empty() ? "ok" : opt.update ? "updated" : "new";
  job.detail = written.empty() ? took : std::string(took) + "; wrote " + joined(written, ", ");
}

// Runs the jobs, at most `jobs` at once, and prints one line per case in case order as they finish.
void runAll(std::vector<Job>& all, const fs::path& packed, const TestOptions& opt, int jobs) {
  std::vector<std::string> environment = runEnvironment(jobs);
  // next is the first case not yet started, reported the first not yet printed. Both only grow,
  // and reported never passes next.
  size_t next = 0, reported = 0;
  // These point into all, which therefore must not grow or shrink while runs are going.
  std::vector<Job*> running;
  auto report = [&] {
    // Stops at the first unfinished case. If cases 0 and 2 are done while 1 still runs, only 0 is
    // printed; 2 follows as soon as 1 is done.
    for (; reported < all.size() && all[reported].finished; ++reported) {
      const Job& j = all[reported];
      std::printf("%-7s %s  %s\n", j.verdict.c_str(), j.c.name.c_str(), j.detail.c_str());
      // Output to a pipe or file is buffered in blocks, so without the flush the lines would not
      // appear as the cases finish.
      std::fflush(stdout);
    }
  };
  while (reported < all.size()) {
    while (running.size() < size_t(jobs) && next < all.size()) {
      Job& j = all[next++];
      // A case that cannot be used or started takes no slot: it is marked as failed below, and the
      // loop tries the next one.
      if (j.unusable.empty() && start(j, packed, environment)) {
        running.push_back(&j);
        continue;
      }
      j.finished = true;
      j.verdict = "FAIL";
      // Otherwise start() has already put its reason into detail.
      if (!j.unusable.empty()) j.detail = j.unusable;
    }
    report();
    // With jobs at least 1, nothing running means that every case has been taken and has finished.
    // report() has then printed them all and the outer loop ends. With jobs at 0 it would spin
    // forever.
    if (running.empty()) continue;
    // The pause keeps the polling cheap, at the price of noticing a finished run some 10 ms late.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (auto it = running.begin(); it != running.end();) {
      Job& j = **it;
      int status = 0;
      // WNOHANG gives 0 while the run is still going, so a slow case does not hold up the others.
      pid_t done = ::waitpid(j.pid, &status, WNOHANG);
      // The deadline counts only when waitpid() found the run still going. A run that ended in
      // time but is collected late, because another was being judged, is thus no timeout.
      if (done == 0 && Clock::now() > j.deadline) {
        j.timedOut = true;
        ::kill(j.pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait is expected to be short. It reaps the process and
        // fills in the status read below.
        done = ::waitpid(j.pid, &status, 0);
      }
      if (done == 0) {
        ++it;
        continue;
      }
      // The same numbering as a shell's: a run that aborts (SIGABRT, 6) gets 134, which a case can
      // name as its expected exit code.
      j.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      j.seconds = std::chrono::duration<double>(Clock::now() - j.started).count();
      judge(j, opt);
      j.finished = true;
      it = running.erase(it);
    }
    report();
  }
}

}  // namespace

// The flags stay empty here because their callbacks write to testCommand()'s own options; it fills
// them in. The last two numbers are the fewest and the most positional arguments.
CommandUsage testUsage() {
  return {"test", "[game] [cases...] [options]", "Run the game's screen tests and compare their screenshots.",
          "The game is a project folder (default: the current folder), packed first. A case is a JSON file,\n"
          "tests/<name>.json (name it, or give its path; without cases every tests/*.json runs). Each case\n"
          "plays the game headless with a fixed frame time and its input, takes its screenshots and checks its\n"
          "log lines; a screenshot that differs from its reference (tests/<name>/<shot>.png) beyond the\n"
          "tolerance writes <shot>.actual.png and <shot>.diff.png beside it. A missing reference is written\n"
          "(unless --ci). Prints one line per case; exit code 0 when every case passed, 1 otherwise, 2 for a\n"
          "game that cannot be found or packed.",
          {}, 0, 1000};
}

int testCommand(int argc, char** argv) {
  CommandUsage usage = testUsage();
  TestOptions opt;
  // A callback returns an error text, empty for success, so these set the option and then yield an
  // empty string.
  usage.flags = {
      {"--update", "", "write every screenshot as its case's new reference picture",
       [&](const char*) { return (opt.update = true, std::string()); }},
      {"--ci", "", "a missing reference picture fails the case instead of being written",
       [&](const char*) { return (opt.ci = true, std::string()); }},
      jobsFlag("run at most N cases at once (default: one per core)", opt.jobs),
  };
  std::vector<std::string> args;
  if (Parsed p = parseArgs(usage, argc, argv, args); p != Parsed::Ok) return exitCodeOf(p);
  if (opt.update && opt.ci) return usageError(usage, "--update and --ci cannot be combined");
  // The first argument is the game when it is a folder; the others name cases.
  fs::path game = ".";
  // A folder wins over a case name: where a folder "main" exists, `korva test main` takes it as
  // the game.
  if (!args.empty() && fs::is_directory(args.front())) {
    game = args.front();
    args.erase(args.begin());
  }
  game = fs::weakly_canonical(fs::absolute(game));
  bool packed = isPacked(game);
  if (!packed && !looksLikeProject(game)) {
    std::fprintf(stderr, "korva test: '%s' is not a game project (it has no korva.json, lua/ or assets/)\n",
                 game.string().c_str());
    return 2;
  }
  std::string error;
  // A packed game is passed as an empty project, so its cases can only be given as paths to files.
  std::vector<fs::path> files = caseFiles(packed ? fs::path() : game, args, error);
  // No files without an error happens only for a packed game with no cases named; for a project,
  // caseFiles() gives the reason.
  if (!error.empty() || files.empty()) {
    std::fprintf(stderr, "korva test: %s\n", error.empty() ? "a packed game needs its case files named" : error.c_str());
    return 2;
  }
  fs::path out = game;
  if (!packed) {
    out = packedFolderOf(game.string());
    try {
      // Only the lines that begin with "packed " are passed on, and to stderr, which leaves stdout
      // to the results.
      PackOptions p{game.string(), out.string(), [](const std::string& line) {
                      if (line.starts_with("packed ")) std::fprintf(stderr, "pack: %s\n", line.c_str());
                    }};
      pack(p);
    } catch (const PackError& e) {
      for (const std::string& problem : e.problems()) std::fprintf(stderr, "korva test: %s\n", problem.c_str());
      return 2;
    }
  }

  auto began = Clock::now();
  // The process number keeps two test commands that run at the same time apart.
  fs::path work = fs::temp_directory_path() / ("korva-test-" + std::to_string(::getpid()));
  std::vector<Job> all(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    try {
      all[i].c = readScreenCase(files[i]);
    } catch (const ScreenCaseError& e) {
      all[i].c.name = files[i].stem().string();
      all[i].unusable = e.what();
    }
    // The index separates cases of the same name from different folders: 0-main and 1-main.
    all[i].work = work / (std::to_string(i) + "-" + all[i].c.name);
  }
  int at = opt.jobs;
  if (at <= 0) at = int(std::max(1u, std::thread::hardware_concurrency()));
  // There is at least one case here, so the number stays at 1 or more, as runAll() needs. Lowering
  // it also gives each run a larger share of the renderer's threads.
  at = std::min<int>(at, int(all.size()));
  runAll(all, out, opt, at);
  std::error_code ec;
  fs::remove_all(work, ec);

  size_t failed = 0, fresh = 0;
  for (const Job& j : all) {
    failed += j.verdict == "FAIL";
    // These cases are among the passed ones; a failed case is not counted here even if it wrote a
    // reference.
    fresh += j.verdict == "new" || j.verdict == "updated";
  }
  double secs = std::chrono::duration<double>(Clock::now() - began).count();
  std::printf("korva test: %zu case%s, %zu passed, %zu failed", all.size(), all.size() == 1 ? "" : "s",
              all.size() - failed, failed);
  if (fresh) std::printf(" (%zu wrote reference pictures)", fresh);
  std::printf(" in %.2f s\n", secs);
  return failed ? 1 : 0;
}

}  // namespace korva::tools
