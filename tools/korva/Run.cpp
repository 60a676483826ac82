#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "tools/korva/Commands.h"

namespace korva::tools {

namespace {
struct RunOptions {
  std::string game;
  long frames = -1;
  double seconds = -1;
  double dt = 0;
};

bool parseNumber(std::string_view flag, const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  if (!text[0] || *end) {
    std::fprintf(stderr, "korva run: %.*s needs a number, got '%s'\n", int(flag.size()), flag.data(), text);
    return false;
  }
  return true;
}
}  // namespace

int runCommand(int argc, char** argv) {
  RunOptions opt;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](double& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "korva run: %s needs a value\n", argv[i]);
        return false;
      }
      return parseNumber(a, argv[++i], out);
    };
    double v = 0;
    if (a == "--frames") {
      if (!value(v)) return 2;
      opt.frames = static_cast<long>(v);
    } else if (a == "--seconds") {
      if (!value(opt.seconds)) return 2;
    } else if (a == "--dt") {
      if (!value(opt.dt)) return 2;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "korva run: unknown option %s\n", argv[i]);
      return 2;
    } else {
      opt.game = a;
    }
  }
  if (opt.frames < 0 && opt.seconds < 0 && opt.game.empty()) opt.frames = 120;

  Player player;
  Log::info("korva: frame loop running an empty scene");
  int code = player.run(opt.frames, opt.seconds, opt.dt);
  Log::info("korva: stopped after " + std::to_string(Time::frameCount()) + " frames, " +
            std::to_string(Time::unscaledTime()) + " s");
  return code;
}

}  // namespace korva::tools
