// Games that misbehave on purpose, packed and played by the real korva command: each mistake ends as an
// error in the log, with the process alive to the end of the run (or ending with a clean exit code),
// never a crash, a hang or a file outside the game's folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/bundle/BundleWriter.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

const std::string kKorva = KORVA_BINARY_DIR "/korva";

// The prefab "P/D.prefab": one object whose CLuaTableBehaviour binds the module Game/D.
constexpr const char* kPrefab =
    R"({"name":"D","components":[{"type":"CLuaTableBehaviour","fields":{"m_strLuaPathFileName":"Game/D"}}]})";

// An entry module: `start` runs in LuaGame.Start; every frame after it logs "hostile: frame N", and the
// game's end logs "hostile: destroyed".
std::string luaGame(const std::string& start) {
  return "LuaGame = {}\nfunction LuaGame.Start()\n" + start +
         "\n  local n = 0\n  UpdateBeat:Add(function() n = n + 1 Debug.Log('hostile: frame ' .. n) "
         "end)\nend\n"
         "function LuaGame.Destroy() Debug.Log('hostile: destroyed') end\n";
}

// The module Game/D bound by the prefab: `body` defines its functions (D is the module table).
std::string module(const std::string& body) {
  return "D = {}\nfunction D.New() return setmetatable({}, {__index = D}) end\n" + body + "\nreturn D\n";
}

struct Hostile {
  const char* name;
  std::string start;                // LuaGame.Start
  std::string d;                    // Game/D's functions ("" for none)
  std::vector<std::string> args;    // more options of korva run
  std::vector<std::string> logged;  // what the log must hold
  int code = 0;                     // the exit code
  std::string limits;               // shell limits the run starts under ("ulimit -f 100")
  std::function<void(const fs::path& root, const fs::path& packed, const fs::path& data)> prepare;
  std::vector<std::string> absent = {};  // what the log must not hold
};

class HostileGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("korva-hostile-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Runs a command line under `limits` (through the shell), its output in log; the exit code, or -1 when
  // it ended by a signal or did not end in time.
  static int run(const std::vector<std::string>& args, const fs::path& log, const std::string& limits = {}) {
    std::string line = limits.empty() ? "" : limits + "; ";
    line += "exec";
    for (const std::string& a : args) {
      line += " '";
      for (char ch : a) line += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      line += "'";
    }
    ChildProcess child({"/bin/sh", "-c", line}, log.string());
    return child.wait(std::chrono::seconds(120));
  }

  // Packs the case's game and plays it for 8 frames headless; returns the exit code, the log in `text`.
  int play(const Hostile& c, std::string& text) {
    const fs::path dir = root / ("case-" + std::to_string(++m_cases));
    const fs::path project = dir / "project", packed = dir / "packed", data = dir / "data";
    writeFile(project / "lua" / "Update" / "LuaGame.lua", luaGame(c.start));
    writeFile(project / "lua" / "Game" / "D.lua", module(c.d));
    writeFile(project / "assets" / "p" / "D.prefab", kPrefab);
    writeFile(project / "assets" / "data" / "t.txt", "the packaged text");
    if (run({kKorva, "pack", project.string(), packed.string()}, dir / "pack.log") != 0) {
      text = readFile(dir / "pack.log");
      return -2;
    }
    fs::create_directories(data);
    if (c.prepare) c.prepare(dir, packed, data);
    std::vector<std::string> args = {kKorva,        "run",  packed.string(), "--data",   data.string(),
                                     "--no-render", "--dt", "0.02",          "--frames", "8"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    int code = run(args, dir / "run.log", c.limits);
    text = readFile(dir / "run.log");
    return code;
  }

  fs::path root;

 private:
  int m_cases = 0;
};

// An update package of one record: the name's length (2 hex digits), the name, the data's length (8 hex
// digits), the data.
std::string record(const std::string& name, const std::string& data) {
  char head[16];
  std::snprintf(head, sizeof head, "%02zx", name.size());
  std::string out = head + name;
  std::snprintf(head, sizeof head, "%08zx", data.size());
  return out + head + data;
}

TEST_F(HostileGameTest, EachMistakeIsAnErrorInTheLogAndTheGameGoesOn) {
  const Hostile cases[] = {
      {"destroying its own object from its Destroy",
       "Object.Destroy(Object.Instantiate(CAssetManager.GetAsset('P/D.prefab')))",
       "function D:Awake(go) self.go = go end\n"
       "function D:Destroy() Debug.Log('hostile: D destroyed') Object.DestroyImmediate(self.go) end",
       {},
       {"hostile: D destroyed", "hostile: frame 6", "hostile: destroyed"}},
      {"an Awake that instantiates its own prefab",
       "Object.Instantiate(CAssetManager.GetAsset('P/D.prefab')) Debug.Log('hostile: goes on')",
       "function D:Awake() Object.Instantiate(CAssetManager.GetAsset('P/D.prefab')) end",
       {},
       {"stack overflow", "hostile: goes on", "hostile: frame 6"}},
      {"a click listener invoking its own event",
       "local b = GameObject.New('b'):AddComponent(Button)\n"
       "b.onClick:AddListener(function() b.onClick:Invoke() end)\n"
       "Debug.Log('hostile: ' .. tostring(select(2, pcall(b.onClick.Invoke, b.onClick))))",
       "",
       {},
       {"stack overflow", "hostile: frame 6"}},
      {"a message listener sending its own message",
       "local function again(v) NotifySystem.Send(7, v) end NotifySystem.Listening(7, again)\n"
       "Debug.Log('hostile: ' .. tostring(select(2, pcall(NotifySystem.Send, 7, 1))))",
       "",
       {},
       {"stack overflow", "hostile: frame 6"}},
      {"a stack overflow in a frame listener, every frame",
       "local function deep(n) return 1 + deep(n + 1) end UpdateBeat:Add(function() deep(0) end)",
       "",
       {},
       {"stack overflow", "hostile: frame 6"},
       0,
       {},
       {},
       {"[error] nil"}},
      {"a frame listener keeping 64 MB strings",
       "keep = {} local s = string.rep('x', 64 * 1024 * 1024)\n"
       "UpdateBeat:Add(function() for i = 1, 4 do keep[#keep + 1] = s .. #keep end end)",
       "",
       {"--set", "scriptMemoryMB=512"},
       {"not enough memory", "compiled script code is off", "hostile: frame 6", "hostile: destroyed"},
       0,
       {},
       {},
       {"[error] nil"}},
      {"running out of memory in Start, then the teardown",
       "keep = {} for i = 1, 1e9 do keep[i] = string.rep('y', 1024 * 1024) .. i end",
       "",
       {"--set", "scriptMemoryMB=256"},
       {"not enough memory", "Failed to boot the game: 'LuaGame.Start' raised an error",
        "hostile: destroyed"},
       1},
      {"best fit up to the largest int over a huge rect",
       "local canvas = GameObject.New('Canvas') canvas:AddComponent('RectTransform') "
       "canvas:AddComponent('Canvas')\n"
       "local go = GameObject.New('T') go:AddComponent('RectTransform') "
       "go.transform:SetParent(canvas.transform, false)\n"
       "go:GetComponent('RectTransform').sizeDelta = Vector2.New(1e6, 1e6)\n"
       "local t = go:AddComponent('Text') t.text = 'Hi' t.resizeTextForBestFit = true\n"
       "t.resizeTextMinSize = 1 t.resizeTextMaxSize = 2147483647",
       "",
       {},
       {"glyphs render at most 1024 pixels high", "hostile: frame 6"}},
      {"a catalogue bundle name leading out of the game's folders",
       "Debug.Log('hostile: the asset says ' .. CAssetManager.GetAsset('data/t.txt').text)",
       "",
       {},
       {"names the bundle '../evilbundle'", "not a usable bundle name",
        "hostile: the asset says the packaged text"},
       0,
       {},
       [](const fs::path& dir, const fs::path& packed, const fs::path&) {
         std::string catalogue = readFile(packed / "AssetRelateData.txt");
         // Last, so that its entry would win over the packed one.
         writeFile(packed / "AssetRelateData.txt", catalogue + "assets/data/t.txt|../evilbundle\n");
         BundleWriter evil("../evilbundle");
         evil.addAsset("assets/data/t.txt", "text", std::string_view("EVIL"));
         ASSERT_TRUE(evil.writeFile((dir / "evilbundle").string()));
       },
       {"EVIL"}},
      {"writes past a file-size limit",
       "local data = Application.persistentDataPath\n"
       "Debug.Log('hostile: write ' .. tostring(select(2, pcall(CLuaFunction.WriteAllBytes, data .. '/big', "
       "string.rep('x', 300000)))))\n"
       "Debug.Log('hostile: unpack ' .. tostring(select(2, pcall(CLuaFunction.UnpackUpdateFile, data .. "
       "'/big.pkg', data .. '/out'))))",
       "",
       {},
       {"hostile: write ", "hostile: unpack ", "File too large", "hostile: frame 6"},
       0,
       "ulimit -f 200",
       [](const fs::path&, const fs::path&, const fs::path& data) {
         writeFile(data / "big.pkg", record("blob", std::string(250000, 'b')));
       }},
      {"an update package that is a FIFO",
       "local data = Application.persistentDataPath\n"
       "Debug.Log('hostile: ' .. tostring(select(2, pcall(CLuaFunction.UnpackUpdateFile, data .. "
       "'/fifo.pkg', "
       "data))))",
       "",
       {},
       {"fifo.pkg': not a regular file", "hostile: frame 6"},
       0,
       {},
       [](const fs::path&, const fs::path&, const fs::path& data) {
         ASSERT_EQ(::mkfifo((data / "fifo.pkg").c_str(), 0600), 0);
       }},
      {"a failing click listener before another",
       "local b = GameObject.New('b'):AddComponent(Button)\n"
       "b.onClick:AddListener(function() error('the first listener fails') end)\n"
       "b.onClick:AddListener(function() Debug.Log('hostile: the second listener ran') end)\n"
       "pcall(b.onClick.Invoke, b.onClick)",
       "",
       {},
       {"hostile: the second listener ran", "hostile: frame 6"}},
      {"textures made and dropped",
       "for i = 1, 600 do local t = Texture2D.New(64, 64) end",
       "",
       {},
       {"Scripts made 512 textures that are still alive", "stays until Object.Destroy", "hostile: frame 6"}},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    const int code = play(c, log);
    EXPECT_EQ(code, c.code) << log;
    for (const std::string& text : c.logged)
      EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    for (const std::string& text : c.absent)
      EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
  }
}

// A validly signed package older than the one installed is refused: the game keeps the newer files.
TEST_F(HostileGameTest, AnOlderSignedPackageIsRefused) {
  const fs::path keys = root / "keys";
  fs::create_directories(keys);
  ASSERT_EQ(run({kKorva, "keygen", (keys / "update.pem").string(), (keys / "update.pub").string()},
                root / "keygen.log"),
            0)
      << readFile(root / "keygen.log");
  const std::string publicKey = readFile(keys / "update.pub").substr(0, 64);
  Hostile c{"an older signed package",
            "local data = Application.persistentDataPath\n"
            "for _, name in ipairs({'v5', 'v3'}) do\n"
            "  local ok, err = pcall(CLuaFunction.UnpackUpdateFile, data .. '/' .. name .. '.pkg', data)\n"
            "  Debug.Log('hostile: ' .. name .. ' ' .. tostring(err))\n"
            "end\n"
            "Debug.Log('hostile: holds ' .. CLuaFunction.FileReadAllText(data .. '/which.txt'))",
            "",
            {"--update-public-key", publicKey},
            {"hostile: v5 nil", "it is version 3, older than version 5", "a rollback is refused",
             "hostile: holds v5"},
            0,
            {},
            [&](const fs::path& dir, const fs::path&, const fs::path& data) {
              for (const char* v : {"5", "3"}) {
                const fs::path folder = dir / (std::string("update-") + v);
                writeFile(folder / "which.txt", std::string("v") + v);
                const std::string package = (data / (std::string("v") + v + ".pkg")).string();
                ASSERT_EQ(run({kKorva, "update-pack", folder.string(), package, "--sign",
                               (keys / "update.pem").string(), "--version", v},
                              dir / "update-pack.log"),
                          0)
                    << readFile(dir / "update-pack.log");
              }
            }};
  std::string log;
  EXPECT_EQ(play(c, log), 0) << log;
  for (const std::string& text : c.logged)
    EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
}

// Packing past a file-size limit fails with the error, naming the file, and leaves no temporary file.
TEST_F(HostileGameTest, PackingPastAFileSizeLimitFailsCleanly) {
  const fs::path project = root / "project", out = root / "out";
  writeFile(project / "lua" / "Update" / "LuaGame.lua", luaGame(""));
  writeFile(project / "assets" / "data" / "blob.bin", randomBytes(400000, 7));
  EXPECT_EQ(run({kKorva, "pack", project.string(), out.string()}, root / "pack.log", "ulimit -f 200"), 1);
  const std::string log = readFile(root / "pack.log");
  EXPECT_NE(log.find("File too large"), std::string::npos) << log;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(out, ec))
    EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace korva::test
