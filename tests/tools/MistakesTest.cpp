// What a newcomer gets wrong, run as they run it: mistaken project files under `korva pack` and `korva run`,
// mistaken script calls in a real game, and runs that must end cleanly; each case with its message and
// exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/tools/KorvaCommand.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

// Entry module that project() writes into a new project. Its Start logs 'game: started', so a test
// can tell from the log whether the game got as far as running. A case that needs another entry
// writes over lua/Update/LuaGame.lua afterwards.
constexpr const char* kEntry =
    "LuaGame = {Start = function() Debug.Log('game: started') end, Destroy = function() end}\n";

using Ran = KorvaRun;

// Gives a test its own folder for projects, pack output and logs, and runs the korva command
// through runKorva, so what is checked is the exit code and the printed text.
class MistakesTest : public ::testing::Test {
 protected:
  MistakesTest() {
    // The process id and the test name keep test processes that run side by side out of one
    // another's folders. A process id can come round again, so remains of an earlier run are
    // deleted before use.
    m_root = fs::path(::testing::TempDir()) / ("korva-mistakes-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
  }
  ~MistakesTest() override {
    std::error_code ec;
    // The error_code overload is used because an exception leaving a destructor would end the
    // whole test program.
    fs::remove_all(m_root, ec);
  }
  // A fresh project: the entry module and one picture, then the case's own files.
  fs::path project(const std::string& name) {
    // The name is a folder below m_root, so two projects in one test need different names. The
    // files written here form a project that cases then damage or extend.
    fs::path p = m_root / name;
    writeFile(p / "lua/Update/LuaGame.lua", kEntry);
    writeFile(p / "assets/ui/main/readme.txt", "hello");
    return p;
  }
  // Runs korva once and keeps its output in a log of its own. The counter is raised before it is
  // used, so the first run of a test writes run-1.log and a second one cannot overwrite it.
  Ran korva(std::vector<std::string> args, std::vector<std::string> env = {}) {
    return runKorva(m_root, std::move(args), m_root / ("run-" + std::to_string(++m_runs) + ".log"), std::move(env));
  }
  fs::path m_root;
  int m_runs = 0;
};

// Puts each mistake through `korva pack`, which must exit with 1 and write no catalogue, and then
// through `korva run`, which must exit with 2 and repeat the first message.
TEST_F(MistakesTest, MistakenProjectFilesAreErrorsNamingTheKeyTheFileAndTheClosestName) {
  // Balanced brackets, 100,000 deep, where a text belongs. A reader that recursed once per level
  // could run out of stack here; the expected result is an ordinary type error.
  const std::string deep = "{\"settings\": {\"androidVersion\": " + std::string(100000, '[') +
                           std::string(100000, ']') + "}}";
  struct Case {
    const char* what;
    // Called with the folder project() has just filled, so it can add files or replace the
    // standard ones.
    std::function<void(const fs::path&)> write;
    // The first message is also looked for in the output of `korva run`, so it has to be one that
    // both commands print.
    std::vector<std::string> messages;  // each a part of korva pack's output
  };
  const std::vector<Case> cases = {
      {"a misspelt top-level key", [](const fs::path& p) { writeFile(p / "korva.json", R"({"setings": {}})"); },
       {"korva.json': unknown key 'setings' (did you mean settings?)"}},
      {"misspelt pack keys, all of them named",
       [](const fs::path& p) { writeFile(p / "korva.json", R"({"pack": {"scirpts": "lua", "folderDeph": 3}})"); },
       {"unknown key 'pack.scirpts' (did you mean pack.scripts?)",
        "unknown key 'pack.folderDeph' (did you mean pack.folderDepth?)", "korva pack: 2 problems"}},
      {"a misspelt bundle key",
       [](const fs::path& p) {
         // Misspelling a required key yields two messages: the unknown key, and the key that is
         // now missing.
         writeFile(p / "korva.json", R"({"pack": {"bundles": [{"name": "ui", "includes": ["assets/ui/**"]}]}})");
       },
       {"unknown key 'pack.bundles[0].includes' (did you mean pack.bundles[0].include?)",
        "\"pack.bundles[0].include\" is missing"}},
      {"a scripts folder that does not exist",
       [](const fs::path& p) { writeFile(p / "korva.json", R"({"pack": {"scripts": "Lua"}})"); },
       {"the scripts folder '", "/Lua' does not exist (\"pack.scripts\" in korva.json names it) (did you mean lua?)"}},
      {"globs that match nothing",
       [](const fs::path& p) {
         // Both globs are reported by their index. The first lacks the leading assets/, the second
         // has a misspelt folder, and the hints differ accordingly.
         writeFile(p / "korva.json", R"({"pack": {"bundles": [{"name": "ui", "include": ["ui/**", "assets/uii/**"]}]}})");
       },
       {"\"pack.bundles[0].include[0]\" ('ui/**') matches no file of the project (asset paths begin with "
        "\"assets/\": did you mean assets/ui/**?)",
        "\"pack.bundles[0].include[1]\" ('assets/uii/**') matches no file of the project (did you mean "
        "assets/ui/**?)"}},
      {"a bundle name with the catalogue's separator",
       [](const fs::path& p) {
         // A catalogue line puts '|' between the asset paths and the bundle name, so a name
         // containing it could not be told apart from the separator.
         writeFile(p / "korva.json", R"({"pack": {"bundles": [{"name": "ui|x", "include": ["assets/**"]}]}})");
       },
       {"\"pack.bundles[0].name\" is not a usable bundle name ('ui|x'): the name contains '|'"}},
      {"a bundle name with a line break",
       [](const fs::path& p) {
         // The raw string hands the JSON reader a backslash and an r, which it decodes to a
         // carriage return. The message shows that byte as \x0D, so the report itself stays on one
         // line.
         writeFile(p / "korva.json", R"({"pack": {"bundles": [{"name": "ui\r", "include": ["assets/**"]}]}})");
       },
       {"('ui\\x0D'): the name contains a line break"}},
      {"a setting nested 100,000 arrays deep",
       [&](const fs::path& p) { writeFile(p / "korva.json", deep); },
       {"\"settings.androidVersion\" must be a text, not an array"}},
      {"an unknown setting", [](const fs::path& p) { writeFile(p / "korva.json", R"({"settings": {"showlog": true}})"); },
       {"unknown setting 'showlog' (did you mean showLog?)"}},
      {"two broken pictures in two bundles, both named",
       [](const fs::path& p) {
         // The length of 8 takes just the PNG signature; "cut" follows where the first chunk
         // belongs. The file looks like a PNG at its start but holds no picture.
         writeFile(p / "assets/ui/a/broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut");
         writeFile(p / "assets/ui/b/broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut");
       },
       {"a/broken.png': not a PNG or JPEG picture", "b/broken.png': not a PNG or JPEG picture"}},
      {"a prefab field spelt wrong",
       [](const fs::path& p) {
         // The line breaks inside this literal matter: m_Colour stands on its fourth line, which
         // is the line the message must name.
         writeFile(p / "assets/ui/main/title.prefab", R"({"name": "Title", "rect": true,
  "components": [
    {"type": "Image",
     "fields": {"m_Colour": "#FFFFFF"}}]})");
       },
       {"title.prefab': line 4: object 'Title', component 'Image', field 'm_Colour': unknown field (did you mean "
        "m_Color?)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The index of the case names its folder, giving "0", "1" and so on. This works because c
    // refers to the element inside the vector; the address of a copy would give a meaningless
    // number.
    fs::path p = project(std::to_string(&c - cases.data()));
    c.write(p);
    // The output goes beside the project folder, not into it.
    Ran packed = korva({"pack", p.string(), (p.string() + "-out")});
    EXPECT_EQ(packed.code, 1) << packed.log;
    for (const std::string& m : c.messages) EXPECT_TRUE(packed.has(m)) << m << "\n" << packed.log;
    EXPECT_FALSE(fs::exists(fs::path(p.string() + "-out") / "AssetRelateData.txt")) << "no catalogue written";
    // A run packs first and stops at the same mistakes, as a game that cannot be configured.
    Ran run = korva({"run", p.string(), "--frames", "1", "--no-render"});
    EXPECT_EQ(run.code, 2) << run.log;
    EXPECT_TRUE(run.has(c.messages.front())) << run.log;
  }
}

TEST_F(MistakesTest, MistakenScriptCallsSayWhatWasMeant) {
  fs::path p = project("calls");
  writeFile(p / "korva.json", R"({"name": "Sky Hop"})");
  const std::string png = readFile(fs::path(KORVA_SOURCE_DIR) / "examples/demo/assets/ui/home/bg.png");
  writeFile(p / "assets/ui/main/logo.png", png);
  writeFile(p / "assets/ui/atlas/icons.png", png);
  // The list has just the sprite 'white', which makes it the closest name to the 'whit' the script
  // asks for.
  writeFile(p / "assets/ui/atlas/icons.png.sprites.json", R"({"sprites": [{"name": "white", "rect": [0, 0, 4, 4]}]})");
  writeFile(p / "lua/Update/LuaGame.lua", R"(
LuaGame = {}
local function said(f) local ok, e = pcall(f); Debug.Log("said: " .. tostring(e)) end
function LuaGame.Start()
  local go = GameObject.New("Label")
  local t = go:AddComponent(Text)
  said(function() t.fontsize = 30 end)
  said(function() go:AddComponent("Imgae") end)
  said(function() Object.Instantiate(nil) end)
  local rt = GameObject.New("Panel"):AddComponent(RectTransform)
  said(function() rt.SetParent(go.transform, false) end)
  Debug.Log("printed: " .. tostring(go.transform) .. " / " .. tostring(t))
  CAssetManager.GetAsset("UI/Main/Logoo.png")
  CAssetManager.GetAsset("assets/ui/main/logo.png")
  CAssetManager.GetAssetSprite("whit", "UI/Atlas/Icons.png")
  CAssetManager.GetAssetSprite("whit", "UI/Atlas/Icons.png")
  error("the last mistake")
end
function LuaGame.Destroy() end
)");
  // More than one frame is needed: with a single frame a run can end before the game starts, as
  // the last case of the next test expects.
  Ran r = korva({"run", p.string(), "--frames", "3", "--dt", "0.02", "--no-render"});
  EXPECT_EQ(r.code, 1) << "LuaGame.Start raised\n" << r.log;
  const std::vector<std::string> said = {
      "korva: running 'Sky Hop'",
      "said: Update/LuaGame:7: field or property 'fontsize' does not exist: Text (did you mean fontSize?)",
      "said: Update/LuaGame:8: Failed to add component 'Imgae' to 'Label': no component type has that name (did "
      "you mean Image?)",
      "said: Update/LuaGame:9: Failed to instantiate: the original is nil",
      "said: Update/LuaGame:11: invalid arguments to method: Transform.SetParent (the object is missing: call the "
      "method with ':' (obj:SetParent(...)), not '.')",
      "printed: Label (RectTransform) / Label (Text)",
      "[warning] GetAsset('UI/Main/Logoo.png'): the catalogue has no asset 'assets/ui/main/logoo.png' (did you mean "
      "'ui/main/logo.png'?)",
      "[warning] GetAsset('assets/ui/main/logo.png'): asset paths are given without the leading 'assets/'",
      "[warning] GetAssetSprite('whit', 'UI/Atlas/Icons.png'): the atlas has no sprite 'whit' (did you mean "
      "'white'?)",
      "[exception] Update/LuaGame:17: the last mistake\nstack traceback:\n\t[C]: in function 'error'\n"
      "\tUpdate/LuaGame:17: in function <Update/LuaGame:4>",
      "[error] Failed to boot the game: 'LuaGame.Start' raised an error",
  };
  for (const std::string& line : said) EXPECT_TRUE(r.has(line)) << line << "\n" << r.log;
  // The script asks for the missing sprite twice. First and last position being equal means one
  // warning; the loop above has already shown that it is there at all.
  EXPECT_EQ(r.log.find("the atlas has no sprite"), r.log.rfind("the atlas has no sprite")) << "said once";
  for (const char* noise : {"korva.members", "[C]: at 0x", "Failed to call 'LuaGame.Destroy'"})
    EXPECT_FALSE(r.has(noise)) << noise << "\n" << r.log;
}

TEST_F(MistakesTest, ARunThatFailsOrEndsEarlyAddsNoFalseErrors) {
  struct Case {
    const char* what;
    std::string entry;                // lua/Update/LuaGame.lua
    std::vector<std::string> args;    // after `run <game>`
    int code;
    // says must appear in the output; never is the misleading follow-on message that must be
    // absent.
    std::string says, never;
  };
  const std::vector<Case> cases = {
      {"a Start that raises, without a Destroy", "LuaGame = {Start = function() error('boom') end}\n",
       {"--frames", "3", "--dt", "0.02"}, 1, "Update/LuaGame:1: boom", "Failed to call 'LuaGame.Destroy'"},
      {"an entry module that does not compile", "LuaGame = {\n", {"--frames", "3", "--dt", "0.02"}, 1,
       "the entry module 'Update/LuaGame' cannot be loaded", "Failed to call 'LuaGame.Destroy'"},
      {"a run that ends before the catalogue is loaded", kEntry, {"--frames", "1"}, 0,
       "the game did not start within 1 frames", "Failed to open script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path p = project(std::to_string(&c - cases.data()));
    // Replaces the entry module project() wrote. The last case writes the same text again, since
    // there the short run is what is tested.
    writeFile(p / "lua/Update/LuaGame.lua", c.entry);
    std::vector<std::string> args = {"run", p.string(), "--no-render"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Ran r = korva(args);
    EXPECT_EQ(r.code, c.code) << r.log;
    EXPECT_TRUE(r.has(c.says)) << r.log;
    EXPECT_FALSE(r.has(c.never)) << r.log;
    EXPECT_FALSE(r.has("[C]: at 0x")) << r.log;
  }
}

TEST_F(MistakesTest, AWindowWithoutADisplayIsAnError) {
  fs::path p = project("window");
  // The display variables are passed empty so that a desktop session on the test machine does not
  // supply a display.
  Ran r = korva({"run", p.string(), "--window", "--frames", "1"}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
  EXPECT_EQ(r.code, 1) << r.log;
  EXPECT_TRUE(r.has("korva run: no window could be opened: no display for a window")) << r.log;
  // The entry's Start message would show that the game had been run without its window.
  EXPECT_FALSE(r.has("game: started")) << "nothing runs headless instead\n" << r.log;
}

}  // namespace
}  // namespace korva::test
