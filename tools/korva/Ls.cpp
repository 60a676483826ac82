/*
 * Opens a bundle through a file source and prints its table as text: a summary, the dependencies,
 * then one row per asset. The listing starts only once the bundle has opened, so a bundle that
 * cannot be read gives just a message on stderr and code 1.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "engine/bundle/BundleReader.h"
#include "tools/korva/Commands.h"

namespace korva::tools {

CommandUsage lsUsage() {
  return {"ls", "<bundle>", "List a bundle's assets with their kinds and sizes, and its dependencies.",
          "A damaged bundle is reported with what is wrong, as the game would see it.", {}, 1, 1};
}

int lsCommand(int argc, char** argv) {
  CommandUsage usage = lsUsage();
  std::vector<std::string> args;
  if (Parsed p = parseArgs(usage, argc, argv, args); p != Parsed::Ok) return exitCodeOf(p);
  std::string error;
  // Both opening steps report into the same error text, and the second runs only when the first
  // gave a source.
  std::unique_ptr<ByteSource> source = openFileSource(args[0], error);
  std::shared_ptr<const BundleContents> bundle;
  if (source) bundle = BundleContents::open(std::move(source), error);
  if (!bundle) {
    std::fprintf(stderr, "korva ls: Failed to read the bundle '%s': %s\n", args[0].c_str(), error.c_str());
    return 1;
  }
  const BundleTable& t = bundle->table();
  std::printf("bundle %s (format %u): %d assets, %llu bytes of data\n", t.name.c_str(), t.version,
              bundle->count(), static_cast<unsigned long long>(t.dataSize));
  // With dependencies the line ends after the colon and the names follow, one per line.
  std::printf("depends on: %s\n", t.dependencies.empty() ? "nothing" : "");
  for (const std::string& d : t.dependencies) std::printf("  %s\n", d.c_str());
  std::printf("%-10s %12s %8s  %s\n", "kind", "size", "sprites", "path");
  for (const AssetEntry& a : t.assets)
    std::printf("%-10s %12llu %8zu  %s\n", a.kind.c_str(), static_cast<unsigned long long>(a.size),
                a.sprites.size(), a.path.c_str());
  return 0;
}

}  // namespace korva::tools
