/*
 * Builds a fresh script state, fills it with the native modules, the host classes and the host
 * component types, and only then reads it into a map of page names and Markdown texts. The pages
 * go to the target folder one by one, and the first that fails ends the command with code 1,
 * leaving the earlier ones in place.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "binding/ApiReference.h"
#include "binding/State.h"
#include "host/boot/HostTypes.h"
#include "host/boot/LuaBinder.h"
#include "tools/korva/Commands.h"

namespace fs = std::filesystem;

namespace korva::tools {

CommandUsage apiUsage() {
  return {"api", "<folder>", "Write the script API reference: one Markdown page per registered class.",
          "The pages are read from the live registration of a fresh script state, so they list exactly what\n"
          "scripts see: static functions, methods and properties with their parameter and result types,\n"
          "read-only flags, base classes, every enumeration with its values, and each component's prefab\n"
          "fields with their types and defaults.",
          {}, 1, 1};
}

int apiCommand(int argc, char** argv) {
  CommandUsage usage = apiUsage();
  std::vector<std::string> args;
  if (Parsed p = parseArgs(usage, argc, argv, args); p != Parsed::Ok) return exitCodeOf(p);
  // This lookup answers each name with an empty optional, as no game's scripts take part here.
  binding::State state([](std::string_view) { return std::optional<std::string>(); });
  state.openNativeModules();
  host::registerHostClasses(state);
  host::registerHostTypes();  // the host components' prefab fields
  std::map<std::string, std::string> pages = binding::apiReference(state);
  fs::path out = args[0];
  std::error_code ec;
  fs::create_directories(out, ec);
  for (const auto& [name, text] : pages) {
    std::ofstream f(out / name, std::ios::binary);
    f << text;
    // Closing flushes the buffer, so the test below sees a full disk as well as a failed open.
    f.close();
    if (!f) {
      std::fprintf(stderr, "korva api: Failed to write '%s'\n", (out / name).string().c_str());
      return 1;
    }
  }
  std::printf("api: wrote %zu pages to %s\n", pages.size(), out.string().c_str());
  return 0;
}

}  // namespace korva::tools
