// Starting the host, as whole processes: `korva run` of the demo to the end of three headless frames with
// fixed steps (without drawing, and drawing), and `korva --version`, which only loads the host's libraries
// and exits (what every run pays before it does anything).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the korva command with the arguments to its end, output to /dev/null; its exit status.
int korva(std::vector<std::string> args) {
  args.insert(args.begin(), KORVA_BINARY);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

void boot(benchmark::State& state, std::vector<std::string> args) {
  if (korva(args) != 0) return state.SkipWithError("korva failed");  // and warms the file cache
  for (auto _ : state)
    if (korva(args) != 0) return state.SkipWithError("korva failed");
}

void BM_ProcessStart(benchmark::State& state) {
  boot(state, {"--version"});
}
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BootThreeFrames(benchmark::State& state) {
  boot(state, {"run", "--frames", "3", "--dt", "0.02", "--no-render"});
}
BENCHMARK(BM_BootThreeFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BootThreeDrawnFrames(benchmark::State& state) {
  boot(state, {"run", "--frames", "3", "--dt", "0.02"});
}
BENCHMARK(BM_BootThreeDrawnFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
