#pragma once
// Runs a plain Lua script as the standalone interpreter would, in a state that also has the game's native
// modules: for the tooling a team runs around a game (`korva lua`), not for the game itself, so the
// host's script loader plays no part and `require` searches package.path.

#include <string>
#include <vector>

namespace korva::binding {

struct PlainScript {
  std::string file;               // the script to run; "-" reads it from standard input
  std::vector<std::string> args;  // arg[1..] and the chunk's `...`
  std::string interpreter;        // arg[-1]: the shell command that runs another script the same way
};

// Runs the script in a new state with the standard libraries and the native modules "pb" (and its
// submodules), "cjson", "cjson.safe" and "bit", the global `arg` table, and package.path searching the
// script's folder first. Returns 0, or 1 after writing the error and its traceback to stderr;
// os.exit(n) ends the process with n.
int runPlainScript(const PlainScript& script);

}  // namespace korva::binding
