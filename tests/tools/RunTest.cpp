// Exit codes of a run: a game that cannot boot ends with 1, whatever part of it is missing or damaged,
// and a strict run ends with 1 at the first error.
#include <fstream>
#include <iterator>

#include "engine/bundle/BundleWriter.h"
#include "host/boot/LuaManager.h"
#include "tests/tools/GameFixture.h"
#include "tools/lib/Runner.h"

namespace korva::test {
namespace {

// Checks the exit code and the log of whole game runs made inside the test process. The boot test
// packs a good game for each case, lets the case damage it, and expects code 1 with a message
// about the cause. The strict test runs one game twice and compares how far its frames get. Each
// run() first resets the host's static state, so that runs can follow one another. The damage is
// done on raw bytes, which is why files are read in binary mode.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class RunTest : public GameTest {
 public:
  // The smallest game that boots here: the entry module defines the LuaGame table, and the line
  // logged by Start proves that the script ran.
  static constexpr const char* kGood =
      "LuaGame = {}\nfunction LuaGame.Start() Debug.Log('game started') end\n"
      "function LuaGame.Destroy() end\n";
  // Runs the packed game as `korva run` does, from fresh host state.
  int run(bool strict = false, long frames = 20) {
    // Both managers keep static state that outlives a run. Without these resets a later run could
    // still see scripts or bundles loaded by an earlier one.
    host::LuaManager::resetForTests();
    host::CAssetManager::resetState();
    tools::RunOptions o;
    o.game = packed.string();
    o.dataDir = data.string();
    o.dt = 0.02;
    o.frames = frames;
    o.strict = strict;
    return tools::runGame(o);
  }
  // Flips one bit and keeps the length, so only a check of the contents can notice the change. The
  // file must not be empty, because back() needs a last byte.
  void flipLastByte(const fs::path& file) {
    std::string bytes = readAll(file);
    bytes.back() ^= 0x01;
    write(file, bytes);
  }
};

TEST_F(RunTest, AGameThatCannotBootEndsWithCodeOne) {
  struct Case {
    const char* what;
    std::function<void(RunTest&)> breakIt;  // applied to a freshly packed good game
    std::string logged;
  } cases[] = {
      {"a healthy game", [](RunTest&) {}, "game started"},
      {"no entry module",
       [](RunTest& t) {
         // Removing the source alone would leave the module in the packed game, so the project is
         // packed again.
         fs::remove(t.project / "lua/Update/LuaGame.lua");
         t.pack();
       },
       "Failed to boot the game: the entry module 'Update/LuaGame' cannot be loaded"},
      {"an entry module that does not compile",
       [](RunTest& t) {
         t.script("Update/LuaGame", "LuaGame = {");
         t.pack();
       },
       "Failed to boot the game: the entry module 'Update/LuaGame' cannot be loaded"},
      {"a start that raises",
       [](RunTest& t) {
         t.script("Update/LuaGame", "LuaGame = {}\nfunction LuaGame.Start() error('no start today') end\n");
         t.pack();
       },
       "Failed to boot the game: 'LuaGame.Start' raised an error"},
      {"no scripts bundle", [](RunTest& t) { fs::remove(t.packed / "scripts"); },
       "the entry module 'Update/LuaGame' cannot be loaded"},
      {"a damaged scripts bundle", [](RunTest& t) { t.flipLastByte(t.packed / "scripts"); },
       "the checksum does not match the contents"},
      {"a scripts bundle file holding another bundle",
       [](RunTest& t) {
         // The bundle is well formed and holds a good script at the usual asset path, so its name
         // is the only thing wrong with it.
         BundleWriter other("elsewhere");
         other.addAsset("assets/encodelua/lua/update/luagame.lua.bytes", "text", std::string_view(kGood));
         ASSERT_TRUE(other.writeFile((t.packed / "scripts").string()));
       },
       "the file holds bundle 'elsewhere', not the bundle 'scripts' its file name says"},
      {"no catalogue", [](RunTest& t) { fs::remove(t.packed / "AssetRelateData.txt"); },
       "the entry module 'Update/LuaGame' cannot be loaded"},
      {"a damaged catalogue", [](RunTest& t) { write(t.packed / "AssetRelateData.txt", "\x01garbage|"); },
       "the entry module 'Update/LuaGame' cannot be loaded"},
      {"a damaged manifest", [](RunTest& t) { t.flipLastByte(t.packed / "StreamingAssets"); },
       "Failed to boot the game: the bundle manifest could not be read"},
      {"a catalogue with CRLF line ends",
       [](RunTest& t) {
         std::string text = readAll(t.packed / "AssetRelateData.txt"), crlf;
         // Each line feed becomes two characters and the rest is copied, so "a\nb" turns into
         // "a\r\nb".
         for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         write(t.packed / "AssetRelateData.txt", crlf);
       },
       "the bundle name on line 1 ends with a carriage return (\\r)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders go, so that no damage from the case before reaches this one.
    fs::remove_all(project);
    fs::remove_all(packed);
    script("Update/LuaGame", kGood);
    pack();
    c.breakIt(*this);
    // Drops the lines logged while packing, so a match below comes from the run itself.
    logs.clear();
    // The healthy game is the control: it takes the same path and ends with 0, which ties the 1 of
    // the other cases to their damage.
    EXPECT_EQ(run(), std::string(c.what) == "a healthy game" ? 0 : 1) << allLogs();
    EXPECT_TRUE(logged(c.logged)) << allLogs();
  }
}

TEST_F(RunTest, AStrictRunEndsWithCodeOneAtTheFirstScriptError) {
  // The error comes from a timed call a few frames in, after a clean boot.
  script("Update/LuaGame", R"(
LuaGame = {}
local frames = 0
function LuaGame.Start()
  UpdateBeat:Add(function()
    frames = frames + 1
    if frames == 3 then error("broken on frame three") end
    if frames == 5 then Debug.Log("frame five") end
  end)
end
function LuaGame.Destroy() end
)");
  pack();
  // The plain run comes first to show that frame five is reached within the 20 frames. Only then
  // does its absence from the strict run mean something.
  EXPECT_EQ(run(false), 0) << allLogs();
  EXPECT_TRUE(logged("broken on frame three")) << allLogs();
  EXPECT_TRUE(logged("frame five")) << "a plain run goes on after a script error\n" << allLogs();
  // Without this the "frame five" line of the plain run would still be in the log and fail the
  // last check.
  logs.clear();
  EXPECT_EQ(run(true), 1) << allLogs();
  EXPECT_TRUE(logged("broken on frame three")) << allLogs();
  EXPECT_FALSE(logged("frame five")) << "a strict run ends at the error's frame\n" << allLogs();
}

}  // namespace
}  // namespace korva::test
