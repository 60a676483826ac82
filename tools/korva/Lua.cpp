/*
 * Splits the command line at the script name: the words up to it are parsed as this command's own,
 * those after it go to the script untouched. The runner also gets a shell command that starts this
 * same program again, built from the path of the running executable.
 */
#include <unistd.h>

#include <cctype>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "binding/PlainScript.h"
#include "tools/korva/Commands.h"

namespace korva::tools {

namespace {

// The shell command that runs this program: its absolute path, quoted when the shell would split it.
std::string selfCommand(const char* fallback) {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(fallback);
  bool plain = !exe.empty();
  for (char c : exe)
    plain = plain && (std::isalnum(static_cast<unsigned char>(c)) ||
                      std::string_view("/._-+,:@%").find(c) != std::string_view::npos);
  if (plain) return exe;
  std::string quoted = "'";
  // A quote inside single quotes has to close them, add an escaped quote and open them again: it's
  // becomes 'it'\''s'.
  for (char c : exe) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

CommandUsage luaUsage() {
  return {
      "lua",
      "<file> [args...]",
      "Run a plain Lua script with the game's native modules (pb, cjson, bit).",
      "Runs FILE (\"-\" reads standard input) as the standalone LuaJIT interpreter would, for the tooling\n"
      "around a game (compiling .proto text at build time, say): the standard libraries, the modules\n"
      "\"pb\" (with pb.slice, pb.buffer, pb.conv, pb.io, pb.unsafe), \"cjson\", \"cjson.safe\" and \"bit\",\n"
      "and the global `arg`: arg[0] the script, arg[1..] the arguments after it (options included),\n"
      "arg[-1] the command that runs another script this way. `require` searches the script's folder,\n"
      "then package.path (LUA_PATH); the game's bundles play no part.\n"
      "Exit code 0, or 1 after an error (printed with its traceback on stderr); os.exit(n) gives n.",
      {},
      1,
      1};
}

int luaCommand(int argc, char** argv) {
  // Options end at the script: everything after it is the script's.
  int script = 0;
  // A lone "-" means standard input, so it is taken as the script and not stepped over as an
  // option.
  while (script < argc && argv[script][0] == '-' && argv[script][1] != '\0') {
    if (std::string_view(argv[script]) == "--") {
      ++script;
      break;
    }
    ++script;
  }
  // For a.lua --x 1 the scan stops at 0 and ours is 1: args holds a.lua, while --x and 1 go to the
  // script. With options alone ours is argc, so parseArgs sees them all.
  const int ours = script < argc ? script + 1 : argc;
  CommandUsage usage = luaUsage();
  std::vector<std::string> args;
  if (Parsed p = parseArgs(usage, ours, argv, args); p != Parsed::Ok) return exitCodeOf(p);
  binding::PlainScript run;
  run.file = args[0];
  run.args.assign(argv + ours, argv + argc);
  run.interpreter = selfCommand("korva") + " lua";
  return binding::runPlainScript(run);
}

}  // namespace korva::tools
