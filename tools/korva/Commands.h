#pragma once
// The korva subcommands; each takes the arguments after its name and returns the exit code.

namespace korva::tools {

// `korva run [game] [options]`: plays a game.
int runCommand(int argc, char** argv);
// `korva pack <project> <out>`: packs a game project into bundles and its catalogue.
int packCommand(int argc, char** argv);
// `korva update-pack`: writes, signs or lists an update package.
int updatePackCommand(int argc, char** argv);
// `korva keygen`: makes an Ed25519 key pair for signing update packages.
int keygenCommand(int argc, char** argv);

}  // namespace korva::tools
