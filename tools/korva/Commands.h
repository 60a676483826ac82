#pragma once
// The korva subcommands; each takes the arguments after its name and returns the exit code, and each
// describes itself for `korva help` and `--help`.
#include "tools/lib/Cli.h"

namespace korva::tools {

// `korva run [game] [options]`: plays a game.
int runCommand(int argc, char** argv);
CommandUsage runUsage();
// `korva pack <project> <out>`: packs a game project into bundles and its catalogue.
int packCommand(int argc, char** argv);
CommandUsage packUsage();
// `korva update-pack`: writes, signs, verifies or lists an update package.
int updatePackCommand(int argc, char** argv);
CommandUsage updatePackUsage();
// `korva keygen`: makes an Ed25519 key pair for signing update packages.
int keygenCommand(int argc, char** argv);
CommandUsage keygenUsage();
// `korva new <folder>`: writes a small working game project.
int newCommand(int argc, char** argv);
CommandUsage newUsage();
// `korva api <folder>`: writes the script API reference from the live registry.
int apiCommand(int argc, char** argv);
CommandUsage apiUsage();
// `korva test [game] [cases...]`: runs a game's screen tests.
int testCommand(int argc, char** argv);
CommandUsage testUsage();
// `korva ls <bundle>`: lists a bundle's assets, kinds, sizes and dependencies.
int lsCommand(int argc, char** argv);
CommandUsage lsUsage();
// `korva lua <file> [args]`: runs a plain Lua script with the game's native modules.
int luaCommand(int argc, char** argv);
CommandUsage luaUsage();

}  // namespace korva::tools
