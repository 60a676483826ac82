#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/korva/Commands.h"
#include "tools/lib/Packer.h"
#include "tools/lib/Runner.h"

namespace korva::tools {

namespace {
bool number(const char* flag, const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  if (!text[0] || *end) {
    std::fprintf(stderr, "korva run: %s needs a number, got '%s'\n", flag, text);
    return false;
  }
  return true;
}
}  // namespace

int runCommand(int argc, char** argv) {
  RunOptions opt;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "korva run: %s needs a value\n", argv[i]);
        return nullptr;
      }
      return argv[++i];
    };
    double v = 0;
    const char* val = nullptr;
    if (a == "--frames") {
      if (!(val = next()) || !number("--frames", val, v)) return 2;
      opt.frames = static_cast<long>(v);
    } else if (a == "--seconds") {
      if (!(val = next()) || !number("--seconds", val, opt.seconds)) return 2;
    } else if (a == "--dt") {
      if (!(val = next()) || !number("--dt", val, opt.dt)) return 2;
    } else if (a == "--data") {
      if (!(val = next())) return 2;
      opt.dataDir = val;
    } else if (a == "--wipe") {
      opt.wipeData = true;
    } else if (a == "--platform") {
      if (!(val = next())) return 2;
      opt.platform = val;
    } else if (a == "--java-classpath") {
      if (!(val = next())) return 2;
      opt.javaClassPath = val;
    } else if (a == "--set") {
      if (!(val = next())) return 2;
      std::string kv = val;
      size_t eq = kv.find('=');
      if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "korva run: --set needs key=value, got '%s'\n", val);
        return 2;
      }
      opt.settings[kv.substr(0, eq)] = kv.substr(eq + 1);
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "korva run: unknown option %s\n", argv[i]);
      return 2;
    } else {
      opt.game = a;
    }
  }
  return runGame(opt);
}

int packCommand(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korva pack <project> <out>\n");
    return 2;
  }
  try {
    pack({argv[0], argv[1], {}});
    return 0;
  } catch (const PackError& e) {
    std::fprintf(stderr, "korva pack: %s\n", e.what());
    return 1;
  }
}

}  // namespace korva::tools
