// The korva command's conventions, run as a user runs it: help and usage, exit codes, typos, a new
// project that plays at once, --watch restarting on a change, and a clean stop on SIGINT / SIGTERM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

// Each test hands a command line to the one korva binary and judges it from outside, by its exit
// code and the text it prints. Runs that end by themselves go through korva(), which blocks and
// returns a Result; runs that must be signalled or edited while alive are started as a
// ChildProcess, with waitForLog polling their log file. Projects, logs and captured output share
// one scratch folder for the whole process, so tests keep apart only by using different names in
// it. Steps within a test depend on earlier ones, which is why set-up is checked with ASSERT and
// findings mostly with EXPECT.
const std::string kKorva = KORVA_BINARY_DIR "/korva";

// What one finished command left behind. The texts are copies, so a Result stays valid after the
// next korva() call overwrites the capture files.
struct Result {
  int code = -1;
  std::string out, err;
};

// The folder is emptied and created on the first call only; later calls return the same path with
// the files of earlier tests still in it. The process id in the name keeps test processes running
// side by side apart, and remove_all clears what an earlier process with the same id left.
fs::path scratch() {
  static fs::path dir = [] {
    fs::path d = fs::path(::testing::TempDir()) / ("korva-cli-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Runs korva with the arguments (a shell word list) and the environment's HOME in the scratch folder.
Result korva(const std::string& args) {
  // Both files are reused by each call, so two calls must not overlap.
  fs::path out = scratch() / "out.txt", err = scratch() / "err.txt";
  // args is pasted in unquoted so that the shell splits it into words; a caller with a path in it
  // has to add the single quotes itself. The assignments in front hold for this command alone and
  // leave the test's own environment as it was. With stdin on /dev/null a command that reads input
  // gets end of file instead of waiting for a terminal.
  std::string cmd = "HOME='" + scratch().string() + "' XDG_DATA_HOME= '" + kKorva + "' " + args + " >'" +
                    out.string() + "' 2>'" + err.string() + "' </dev/null";
  int status = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
  // which WEXITSTATUS turns back into 2. A shell ended by a signal gives -1, which matches no code
  // the tests expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

// An exact, case-sensitive search. An empty part is found in any text, so this cannot check that a
// stream is empty.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One row per command line. In the table 2 marks a request korva refuses, including a game path
// that does not exist, and 1 an accepted request that then fails on a file, such as an unreadable
// bundle.
TEST(CliTest, HelpUsageAndMistakesFollowOneLayout) {
  struct Case {
    std::string args;
    int code;
    std::string onStdout, onStderr;  // a part of each (empty: that stream stays empty)
  };
  // Rows with paths carry their own shell quotes. The recording under /dev/null cannot be written
  // even by root, because /dev/null is not a folder.
  const std::vector<Case> cases = {
      {"", 2, "", "usage: korva <command>"},
      {"--help", 0, "usage: korva <command>", ""},
      {"help", 0, "commands:", ""},
      {"help run", 0, "usage: korva run [game] [options]", ""},
      {"run --help", 0, "--frames N", ""},
      {"pack --help", 0, "usage: korva pack <project> <out>", ""},
      {"update-pack -h", 0, "--verify PACKAGE", ""},
      {"--version", 0, "korva ", ""},
      {"frobnicate", 2, "", "unknown command 'frobnicate'"},
      {"paack", 2, "", "(did you mean pack?)"},
      {"help paack", 2, "", "(did you mean pack?)"},
      {"run --frame 3", 2, "", "unknown option '--frame' (did you mean --frames?)"},
      {"run --frames", 2, "", "--frames needs a value (N)"},
      {"run --frames many", 2, "", "--frames: needs a number, got 'many'"},
      {"run --wipe=yes", 2, "", "--wipe takes no value"},
      {"run --set nokey", 2, "", "needs key=value"},
      {"run --update-public-key abc", 2, "", "64 hexadecimal digits"},
      {"pack onlyone", 2, "", "missing <out>"},
      {"pack", 2, "", "missing <project> and <out>"},
      {"-v", 0, "korva ", ""},
      {"run --dt 0", 2, "", "--dt: needs a number of seconds above 0, got '0'"},
      {"run --dt -0.5", 2, "", "--dt: needs a number of seconds above 0, got '-0.5'"},
      {"run --dt nan", 2, "", "--dt: needs a number of seconds above 0, got 'nan'"},
      {"run --frames 2.5", 2, "", "--frames: needs a whole number above 0, got '2.5'"},
      {"run --screenshot-at 3", 2, "", "--screenshot-at: needs N=PNG"},
      {"test --update --ci", 2, "", "--update and --ci cannot be combined"},
      {"keygen a b c", 2, "", "unexpected argument 'c'"},
      {"ls", 2, "", "usage: korva ls <bundle>"},
      {"ls /nonexistent/bundle", 1, "", "Failed to read the bundle '/nonexistent/bundle'"},
      {"ls '" KORVA_BINARY_DIR "/examples/demo/ui/hero'", 0, "depends on: \n  ui/atlas", ""},
      {"run /nonexistent/game", 2, "", "no game at"},
      {"run --record moves.json", 2, "", "--record needs --window"},
      {"run --window --record moves.json --input moves.json", 2, "", "--record and --input cannot be combined"},
      {"run --window --record /dev/null/moves.json", 1, "", "Failed to write the input recording '/dev/null/moves.json'"},
      {"run --set androidVersoin=2 --frames 1", 2, "", "unknown setting 'androidVersoin' (did you mean androidVersion?) in --set"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after one fails, and each message names
  // the command line.
  for (const Case& c : cases) {
    Result r = korva(c.args);
    EXPECT_EQ(r.code, c.code) << "korva " << c.args << "\n" << r.out << r.err;
    // Silence needs its own comparison, since has() would accept any output for an empty part.
    if (c.onStdout.empty())
      EXPECT_EQ(r.out, "") << "korva " << c.args;
    else
      EXPECT_TRUE(has(r.out, c.onStdout)) << "korva " << c.args << " stdout:\n" << r.out;
    if (c.onStderr.empty())
      EXPECT_EQ(r.err, "") << "korva " << c.args;
    else
      EXPECT_TRUE(has(r.err, c.onStderr)) << "korva " << c.args << " stderr:\n" << r.err;
  }
}

TEST(CliTest, FoldersThatAreNoGameAndSettingTyposAreErrors) {
  fs::path empty = scratch() / "not-a-game";
  // Creates the outer folder too, so the path exists and holds something, unlike the missing path
  // in the table above.
  fs::create_directories(empty / "docs");
  Result r = korva("run '" + empty.string() + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(has(r.err, "is not a game")) << r.err;

  fs::path typo = scratch() / "typo";
  writeFile(typo / "korva.json", R"({"settings": {"showlog": true}, "pack": {"scripts": "lua"}})");
  // A working script leaves the setting as the project's intended mistake; it differs from the
  // real name only in the case of one letter.
  writeFile(typo / "lua" / "Update" / "LuaGame.lua", "LuaGame = {Start = function() end}\n");
  r = korva("run --frames 1 '" + typo.string() + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(has(r.err, "unknown setting 'showlog'")) << r.err;
  EXPECT_TRUE(has(r.err, "(did you mean showLog?)")) << r.err;
}

// The starter is first run exactly as `korva new` wrote it; only then are both projects' scripts
// replaced by one that logs its data folder and quits.
TEST(CliTest, NewProjectPlaysAtOnceAndEachProjectHasItsOwnData) {
  fs::path game = scratch() / "starter";
  Result made = korva("new '" + game.string() + "'");
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_TRUE(fs::is_regular_file(game / "korva.json"));
  EXPECT_EQ(korva("new '" + game.string() + "'").code, 1) << "an existing project is never overwritten";

  // No frame limit is given, so the starter has to quit by itself with code 0. At 0.05 s a frame,
  // its two seconds are 40 frames.
  Result r = korva("run '" + game.string() + "' --dt 0.05 --log-time");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(has(r.err, "game: Player awake, speed 1.5")) << r.err;
  EXPECT_TRUE(has(r.err, "game: the atlas gives the sprite coin")) << r.err;
  EXPECT_TRUE(has(r.err, "game: LuaGame.Destroy")) << r.err;
  // The match begins with the "s " ahead of the level, so the line passes only with the time that
  // --log-time puts there.
  EXPECT_TRUE(has(r.err, "s [info] game: two seconds passed")) << r.err;

  // A second project of the same folder name keeps its own data folder.
  fs::path other = scratch() / "elsewhere" / "starter";
  // Nothing has made the "elsewhere" folder yet, so the command must also create missing parents.
  ASSERT_EQ(korva("new '" + other.string() + "'").code, 0);
  writeFile(other / "lua" / "Update" / "LuaGame.lua",
            "LuaGame = {Start = function() Debug.Log('data: ' .. Application.persistentDataPath) "
            "Application.Quit(0) end, Destroy = function() end}\n");
  writeFile(game / "lua" / "Update" / "LuaGame.lua",
            "LuaGame = {Start = function() Debug.Log('data: ' .. Application.persistentDataPath) "
            "Application.Quit(0) end, Destroy = function() end}\n");
  // Cuts from "data: " up to the end of that line: "x data: /a/b\ny" gives "data: /a/b". Without a
  // line end, substr stops at the end of the log; without the marker the result is empty.
  auto dataOf = [](const std::string& log) {
    size_t at = log.find("data: ");
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  };
  // Neither run passes --data, because the folder korva picks by itself is what is compared.
  std::string a = dataOf(korva("run '" + game.string() + "' --dt 0.05").err);
  std::string b = dataOf(korva("run '" + other.string() + "' --dt 0.05").err);
  EXPECT_FALSE(a.empty());
  EXPECT_NE(a, b);
}

// Waits up to 20 s for the log file to hold the text.
bool waitForLog(const fs::path& log, const std::string& text, size_t times = 1) {
  for (int i = 0; i < 2000; ++i) {
    std::string t = readFile(log);
    size_t count = 0;
    for (size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++count;
    if (count >= times) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A game whose script never quits, so it runs until stopped from outside. The word lands inside a
// single-quoted Lua string and must not contain a quote itself.
fs::path foreverGame(const std::string& name, const std::string& word) {
  fs::path game = scratch() / name;
  writeFile(game / "korva.json", R"({"pack": {"scripts": "lua"}})");
  writeFile(game / "lua" / "Update" / "LuaGame.lua",
            "LuaGame = {Start = function() Debug.Log('game says " + word +
                "') end, Destroy = function() Debug.Log('game: LuaGame.Destroy') end}\n");
  return game;
}

TEST(CliTest, SigintAndSigtermStopARunCleanly) {
  for (int sig : {SIGINT, SIGTERM}) {
    fs::path game = foreverGame("forever" + std::to_string(sig), "hello");
    fs::path log = scratch() / ("forever" + std::to_string(sig) + ".log");
    // korva() would return only after the game ended, so a run that is to be signalled needs a
    // ChildProcess and its pid.
    ChildProcess run({kKorva, "run", game.string(), "--data", (scratch() / "d").string()}, log.string(),
                     {"HOME=" + scratch().string(), "XDG_DATA_HOME="});
    // The signal must wait for this line: sent earlier, it could arrive before the game has
    // started and there would be no Destroy to see.
    ASSERT_TRUE(waitForLog(log, "game says hello")) << readFile(log);
    ::kill(run.pid(), sig);
    int code = run.wait(std::chrono::seconds(20));
    // The shell's convention for a signalled program: 130 for SIGINT (2) and 143 for SIGTERM (15).
    EXPECT_EQ(code, 128 + sig) << readFile(log);
    // Read again after the exit, since the lines checked below are written while the run stops.
    std::string text = readFile(log);
    EXPECT_TRUE(has(text, "game: LuaGame.Destroy")) << text;
    EXPECT_TRUE(has(text, "korva: stopped after")) << text;
  }
}

TEST(CliTest, WatchRestartsTheGameWhenAFileChanges) {
  fs::path game = foreverGame("watched", "one");
  fs::path log = scratch() / "watch.log";
  ChildProcess run({kKorva, "run", "--watch", game.string(), "--data", (scratch() / "w").string()}, log.string(),
                   {"HOME=" + scratch().string(), "XDG_DATA_HOME="});
  ASSERT_TRUE(waitForLog(log, "game says one")) << readFile(log);
  // The new script's Destroy logs nothing, so the Destroy line checked below can only come from
  // the first version.
  writeFile(game / "lua" / "Update" / "LuaGame.lua",
            "LuaGame = {Start = function() Debug.Log('game says two') end, Destroy = function() end}\n");
  ASSERT_TRUE(waitForLog(log, "game says two")) << readFile(log);
  // Taken before the test's own SIGTERM, so the words searched for below cannot come from that
  // final stop.
  std::string restarted = readFile(log);
  EXPECT_TRUE(has(restarted, "the project changed, restarting"));
  EXPECT_TRUE(has(restarted, "game: LuaGame.Destroy")) << "the old game ends cleanly first";
  // A restart reads as one: no interruption, no signal's exit code.
  EXPECT_TRUE(has(restarted, "korva: stopping the game to restart it")) << restarted;
  // By the 128 + signal rule, 143 would be SIGTERM and 138 signal 10 showing through from the
  // restart.
  for (const char* crashLike : {"terminated", "interrupted", "code 143", "code 138"})
    EXPECT_FALSE(has(restarted, crashLike)) << crashLike << "\n" << restarted;
  ::kill(run.pid(), SIGTERM);
  // After a restart the pid first started still takes the signal and reports it as an unwatched
  // run does.
  EXPECT_EQ(run.wait(std::chrono::seconds(20)), 128 + SIGTERM) << readFile(log);
}

TEST(CliTest, RecordedInputDrivesAHeadlessRun) {
  fs::path game = scratch() / "touchy";
  writeFile(game / "korva.json", R"({"pack": {"scripts": "lua"}})");
  // The script logs the first touch in every frame that has one, plus the frame Space goes down,
  // so each recorded event should leave a line with its own frame number. %g prints 30, not 30.0.
  writeFile(game / "lua" / "Update" / "LuaGame.lua", R"(
LuaGame = {}
function LuaGame.Start()
  UpdateBeat:Add(function()
    if Input.touchCount > 0 then
      local t = Input.GetTouch(0)
      Debug.Log(string.format("frame %d touch %d at %g,%g", Time.frameCount, t.fingerId, t.position.x, t.position.y))
    end
    if Input.GetKeyDown(KeyCode.Space) then Debug.Log("frame " .. Time.frameCount .. " space") end
  end)
end
function LuaGame.Destroy() end
)");
  writeFile(scratch() / "moves.json", R"({"events": [
    {"frame": 5, "touch": "down", "id": 1, "x": 30, "y": 40},
    {"frame": 6, "touch": "up", "id": 1, "x": 35, "y": 40},
    {"frame": 7, "key": "Space", "down": true}
  ]})");
  // Nine frames leave room after the last event, at frame 7.
  Result r = korva("run '" + game.string() + "' --dt 0.02 --frames 9 --input '" + (scratch() / "moves.json").string() + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(has(r.err, "frame 5 touch 1 at 30,40")) << r.err;
  // The frame that lifts the finger still counts as a touch, at the position given with the "up".
  EXPECT_TRUE(has(r.err, "frame 6 touch 1 at 35,40")) << r.err;
  EXPECT_TRUE(has(r.err, "frame 7 space")) << r.err;
  // With "touch" misspelt, the event has a frame but nothing to do in it; the script must be
  // refused, not played without it.
  writeFile(scratch() / "bad.json", R"({"events": [{"frame": 1, "tuoch": "down"}]})");
  r = korva("run '" + game.string() + "' --frames 1 --input '" + (scratch() / "bad.json").string() + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(has(r.err, "event 1: an event needs one of")) << r.err;
}

TEST(CliTest, TheApiReferenceListsWhatScriptsSee) {
  fs::path out = scratch() / "api";
  Result r = korva("api '" + out.string() + "'");
  ASSERT_EQ(r.code, 0) << r.err;
  // This page is checked in several places; the other pages are sampled for one kind of entry
  // each.
  std::string go = readFile(out / "GameObject.md");
  EXPECT_TRUE(has(go, "Derives from [Object](Object.md)")) << go;
  EXPECT_TRUE(has(go, "- `obj:SetActive(boolean)`")) << go;
  EXPECT_TRUE(has(go, "- `obj.transform`: Transform (read-only)")) << go;
  EXPECT_TRUE(has(readFile(out / "CAssetManager.md"), "- `CAssetManager.GetAsset(string)` → Object")) << "each overload";
  EXPECT_TRUE(has(readFile(out / "Enumerations.md"), "## UnpackMode"));
  EXPECT_TRUE(has(readFile(out / "README.md"), "[TextAsset](TextAsset.md)"));
  // Each component's prefab fields (name, type, default, the property scripts see), records and the
  // components scripts see only through a base.
  std::string image = readFile(out / "Image.md");
  // Matches a whole table row, so column order and the default's notation count too. Rows given
  // only in part below leave their remaining columns unchecked.
  EXPECT_TRUE(has(image, "| `m_FillMethod` | Image.FillMethod | `\"Radial360\"` | `fillMethod` |")) << image;
  EXPECT_TRUE(has(readFile(out / "Graphic.md"), "| `m_Color` | Color | `[1.0,1.0,1.0,1.0]` | `color` |"));
  EXPECT_TRUE(has(readFile(out / "Records.md"), "| `m_NormalColor` | Color |"));
  EXPECT_TRUE(has(readFile(out / "OtherComponents.md"), "| `m_IsTrigger` | boolean | `false` |"));
}

TEST(CliTest, SignedPackagesVerifyAndABadKeyWritesNothing) {
  fs::path dir = scratch() / "signing";
  writeFile(dir / "content" / "a.txt", "hello");
  ASSERT_EQ(korva("keygen '" + (dir / "key.pem").string() + "' '" + (dir / "key.pub").string() + "'").code, 0);
  writeFile(dir / "bad.pem", "not a key");
  // Packs to p1.pkg, a name nothing else uses, so the file's absence afterwards shows that the bad
  // key stopped the write.
  Result bad = korva("update-pack '" + (dir / "content").string() + "' '" + (dir / "p1.pkg").string() +
                     "' --sign '" + (dir / "bad.pem").string() + "'");
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(has(bad.err, "not a PEM private key")) << bad.err;
  EXPECT_FALSE(fs::exists(dir / "p1.pkg")) << "nothing is written with a key that can't sign";

  std::string pkg = (dir / "p2.pkg").string();
  ASSERT_EQ(korva("update-pack '" + (dir / "content").string() + "' '" + pkg + "' --sign '" +
                  (dir / "key.pem").string() + "'")
                .code,
            0);
  Result ok = korva("update-pack --verify '" + pkg + "' --key '" + (dir / "key.pub").string() + "'");
  EXPECT_EQ(ok.code, 0) << ok.err;
  writeFile(dir / "content" / "a.txt", "changed");
  // Repacks over the same path without --sign. The content is new while the signature made with
  // key.pem still stands, which is the mismatch the next check expects.
  ASSERT_EQ(korva("update-pack '" + (dir / "content").string() + "' '" + pkg + "'").code, 0);
  Result changed = korva("update-pack --verify '" + pkg + "' --key '" + (dir / "key.pub").string() + "'");
  EXPECT_EQ(changed.code, 1);
  EXPECT_TRUE(has(changed.err, "the package or its signature changed after signing")) << changed.err;
  // A key other than the signer's is told apart from a changed package.
  ASSERT_EQ(korva("keygen '" + (dir / "other.pem").string() + "' '" + (dir / "other.pub").string() + "'").code, 0);
  // The package is still the changed one here, so the expected message also shows that a foreign
  // key is reported ahead of changed content.
  Result wrongKey = korva("update-pack --verify '" + pkg + "' --key '" + (dir / "other.pub").string() + "'");
  EXPECT_EQ(wrongKey.code, 1);
  // The message names the signer by the first 64 characters of key.pub; substr drops whatever
  // follows them in the file.
  EXPECT_TRUE(has(wrongKey.err, "it is signed with another key (" + readFile(dir / "key.pub").substr(0, 64) + ")"))
      << wrongKey.err;
}

}  // namespace
}  // namespace korva::test
