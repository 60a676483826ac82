/*
 * Looks the first argument up in a table of commands and passes the remaining ones to the command
 * found, whose result becomes the exit code. The list of commands, the help for one command and
 * the suggestions for a misspelt name are all drawn from the same table. Help that was asked for
 * goes to stdout with exit code 0; a missing or unknown command is answered on stderr with 2.
 */
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/korva/Commands.h"
#include "tools/korva/Version.h"

namespace {
using namespace korva::tools;

struct Command {
  CommandUsage (*usage)();
  int (*run)(int argc, char** argv);
};

// Built on first use and never changed afterwards, so the pointers that find() returns stay valid.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {runUsage, runCommand},   {packUsage, packCommand},     {newUsage, newCommand},
      {testUsage, testCommand}, {lsUsage, lsCommand},     {updatePackUsage, updatePackCommand},
      {keygenUsage, keygenCommand}, {apiUsage, apiCommand}, {luaUsage, luaCommand},
  };
  return table;
}

const Command* find(std::string_view name) {
  for (const Command& c : commands())
    if (c.usage().name == name) return &c;
  return nullptr;
}

void overview(std::FILE* out) {
  std::fprintf(out, "usage: korva <command> [options]\n\ncommands:\n");
  for (const Command& c : commands()) {
    CommandUsage u = c.usage();
    std::fprintf(out, "  %-12.*s %.*s\n", int(u.name.size()), u.name.data(), int(u.summary.size()),
                 u.summary.data());
  }
  std::fprintf(out,
               "  %-12s %s\n\n`korva help <command>` or `korva <command> --help` shows a command's options;\n"
               "`korva --version` the version.\n",
               "help", "Show this list, or the options of one command.");
}

std::vector<std::string> commandNames() {
  // main() handles "help" itself and the table lacks it, so it is added here to be suggested too.
  std::vector<std::string> names = {"help"};
  for (const Command& c : commands()) names.emplace_back(c.usage().name);
  return names;
}
}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with EFBIG, which every writer reports with the file's name
  // (and cleans up after); the signal's default would end the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc < 2) {
    overview(stderr);
    return 2;
  }
  std::string_view cmd = argv[1];
  if (cmd == "--help" || cmd == "-h") {
    overview(stdout);
    return 0;
  }
  if (cmd == "--version" || cmd == "-v") {
    std::printf("korva %s (commit %s)\n", korva::tools::kVersion, korva::tools::kCommit);
    return 0;
  }
  if (cmd == "help") {
    if (argc < 3) {
      overview(stdout);
      return 0;
    }
    // Each command prints its own options, which only it knows.
    if (const Command* c = find(argv[2])) {
      // A command gets only the arguments after its name, so "--help" is the first one, not the
      // second.
      char help[] = "--help";
      char* args[] = {help, nullptr};
      return c->run(1, args);
    }
    std::fprintf(stderr, "korva help: unknown command '%s'%s\n", argv[2], didYouMean(argv[2], commandNames()).c_str());
    return 2;
  }
  // `korva test demo` calls testCommand() with argc 1 and "demo" as argv[0].
  if (const Command* c = find(cmd)) return c->run(argc - 2, argv + 2);
  std::fprintf(stderr, "korva: unknown command '%s'%s\n\n", argv[1], didYouMean(cmd, commandNames()).c_str());
  overview(stderr);
  return 2;
}
