#pragma once
// The korva subcommands; each takes the arguments after its name and returns the exit code.

namespace korva::tools {

// `korva run`: plays a game's frame loop.
int runCommand(int argc, char** argv);

}  // namespace korva::tools
