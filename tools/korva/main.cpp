#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/korva/Commands.h"

namespace {
void usage() {
  std::fprintf(
      stderr,
      "usage: korva <command> [options]\n"
      "commands:\n"
      "  run [game] [options]     play a packed game or a project folder (default: the demo)\n"
      "      --frames N           stop after N frames\n"
      "      --seconds S          stop after S seconds of game time\n"
      "      --dt D               fixed frame time D seconds, as fast as possible (default: real time)\n"
      "      --data DIR           persistent data folder (default: ~/.local/share/korva/data/<game>)\n"
      "      --wipe               empty the persistent data folder first\n"
      "      --platform NAME      platform name the game sees (default: Android)\n"
      "      --set KEY=VALUE      override a project setting\n"
      "      --java-classpath CP  on Android, embed a JVM with these classes for the SDK bridges\n"
      "  pack <project> <out>     pack a project into bundles, the manifest and the catalogue\n"
      "  update-pack <folder> <package> [--sign KEY]   make (and sign) an update package\n"
      "  update-pack --list <package>                  list an update package's records\n"
      "  keygen <private> <public>                     make a key pair for signed updates\n");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    usage();
    return argc < 2 ? 2 : 0;
  }
  std::string_view cmd = argv[1];
  if (cmd == "run") return korva::tools::runCommand(argc - 2, argv + 2);
  if (cmd == "pack") return korva::tools::packCommand(argc - 2, argv + 2);
  if (cmd == "update-pack") return korva::tools::updatePackCommand(argc - 2, argv + 2);
  if (cmd == "keygen") return korva::tools::keygenCommand(argc - 2, argv + 2);
  std::fprintf(stderr, "korva: unknown command '%s'\n", argv[1]);
  usage();
  return 2;
}
