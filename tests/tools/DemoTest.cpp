// The demo game, packed from its project folder and run by the runner as `korva run` does.
#include "tools/lib/Runner.h"
#include "tests/tools/GameFixture.h"

namespace korva::test {
namespace {

TEST_F(GameTest, TheDemoInstantiatesItsHeroFromABundleAndQuitsByItself) {
  tools::PackOptions o;
  o.project = KORVA_SOURCE_DIR "/examples/demo";
  o.out = packed.string();
  o.progress = [](const std::string&) {};
  tools::pack(o);
  tools::RunOptions run;
  run.game = packed.string();
  run.dataDir = data.string();
  run.dt = 0.02;
  // 500 frames of 0.02 seconds cap the run at ten seconds of game time.
  run.frames = 500;
  EXPECT_EQ(tools::runGame(run), 0);
  const char* expected[] = {"demo: Hero Awake on Hero, the demo's hero, speed 2", "demo: Hero Start",
                            "demo: loaded the sprite gem of the atlas in the background", "demo: Hero Destroy",
                            "demo: LuaGame.Destroy"};
  // The position is kept from one expected line to the next, so order matters. A match at index 4
  // leaves it at 5, which stops one message from serving two lines; a line that is not found uses
  // up the log, and those after it fail too.
  size_t at = 0;
  for (const char* line : expected) {
    bool found = false;
    for (; at < logs.size() && !found; ++at) found = logs[at].find(line) != std::string::npos;
    EXPECT_TRUE(found) << "in order: " << line << "\n" << allLogs();
  }
  EXPECT_FALSE(logged("error:")) << allLogs();
}

}  // namespace
}  // namespace korva::test
