/*
 * Writes a starter game project from text templates and pictures drawn in code. The command
 * refuses a folder with something in it, builds a list of relative paths and contents, and writes
 * them in turn, making folders as needed. The templates refer to each other by path, sprite name
 * and log text, so a rename in one has to be repeated in the others. A failed write ends the
 * command with code 1 and leaves the files written so far.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "tools/korva/Commands.h"

namespace fs = std::filesystem;

namespace korva::tools {

namespace {
// The scripts entry names the lua folder, where newCommand puts both modules.
constexpr const char* kProjectJson = R"({
  "settings": {
    "androidVersion": "1.0.0",
    "showLog": true
  },
  "pack": {
    "scripts": "lua",
    "scriptBundle": "scripts"
  }
}
)";

// The children Title and Button, the prefab paths and the sprite coin have to match the other
// templates. The tap message is also what the screen test expects in the log. The game quits by
// itself after two seconds; the test's last screenshot, at frame 8 with 0.02 seconds each, falls
// at about 0.16 seconds, well before that.
constexpr const char* kLuaGame = R"(-- The entry module: the host requires "Update/LuaGame" and calls LuaGame.Start once the game is up.
local Spinner = require "Game.Spinner"

LuaGame = {}

function LuaGame.Start()
  Debug.Log("game: started on " .. Application.platform)
  -- The main screen: a canvas prefab with a title, a coin of the atlas and a button (assets/ui/main/).
  -- Scripts name assets by their path below assets/, in any letter case.
  local screen = Object.Instantiate(CAssetManager.GetAsset("UI/Main/Main.prefab"))
  local title = screen.transform:Find("Title"):GetComponent(Text)
  screen.transform:Find("Button"):GetComponent(Button).onClick:AddListener(function()
    title.text = "Tapped!"
    Debug.Log("game: the button was tapped")
  end)
  -- The player prefab's CLuaTableBehaviour makes a Game.Spinner for the object (see that module).
  local player = Object.Instantiate(CAssetManager.GetAsset("UI/Main/Player.prefab"))
  local icon = CAssetManager.GetAssetSprite("coin", "UI/Atlas/Icons.png")
  Debug.Log("game: the atlas gives the sprite " .. (icon and icon.name or "nil"))
  coroutine.start(function()
    coroutine.wait(2)
    Debug.Log("game: two seconds passed; edit lua/Update/LuaGame.lua to make this your game")
    Object.Destroy(player)
    Application.Quit(0)
  end)
end

function LuaGame.Destroy()
  Debug.Log("game: LuaGame.Destroy")
end
)";

constexpr const char* kSpinner = R"(-- A script bound to the player prefab: the host makes an instance with New and calls its events.
-- "speed" is set in the prefab (floatParams) and is in the instance before Awake.
Spinner = {}
Spinner.__index = Spinner

function Spinner.New(class)
  return setmetatable({ turns = 0 }, class)
end

function Spinner:Awake(gameObject)
  self.transform = gameObject.transform
  Debug.Log(string.format("game: %s awake, speed %g", gameObject.name, self.speed))
end

function Spinner:Start()
  UpdateBeat:Add(self.Update, self)
end

function Spinner:Update()
  self.turns = self.turns + self.speed * Time.deltaTime
end

function Spinner:Destroy()
  UpdateBeat:Remove(self.Update, self)
  Debug.Log(string.format("game: the spinner turned %.1f times", self.turns))
end

return Spinner
)";

// Game/Spinner is the file lua/Game/Spinner.lua, which the entry module requires as Game.Spinner.
// The parameter name speed is the field the script reads from self, so both need the same
// spelling.
constexpr const char* kPlayerPrefab = R"({
  "name": "Player",
  "components": [
    {"type": "SpriteRenderer", "fields": {"sprite": "assets/ui/main/logo.png"}},
    {"type": "CLuaTableBehaviour", "fields": {
      "m_strLuaPathFileName": "Game/Spinner",
      "floatParams": [{"name": "speed", "value": 1.5}]
    }}
  ]
}
)";

// The main screen: sizes are for a 540x960 screen, scaled to the real one by the canvas scaler.
constexpr const char* kMainPrefab = R"({
  "name": "Main",
  "rect": true,
  "components": [
    {"type": "Canvas"},
    {"type": "CanvasScaler", "fields": {"m_UiScaleMode": "ScaleWithScreenSize", "m_ReferenceResolution": [540, 960],
                                        "m_MatchWidthOrHeight": 0.5}}
  ],
  "children": [
    {"name": "Background", "rect": true, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"type": "Image", "fields": {"m_Color": "#1E2A3A", "m_RaycastTarget": false}}
    ]},
    {"name": "Title", "rect": true, "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 220], "sizeDelta": [480, 80]}},
      {"type": "Text", "fields": {"m_Text": "My Korva game", "m_FontSize": 44, "m_Color": "#FFFFFF",
                                  "m_Alignment": "MiddleCenter", "m_RaycastTarget": false}}
    ]},
    {"name": "Coin", "rect": true, "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 40], "sizeDelta": [128, 128]}},
      {"type": "Image", "fields": {"m_Sprite": "assets/ui/atlas/icons.png#coin", "m_RaycastTarget": false}}
    ]},
    {"name": "Button", "rect": true, "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, -200], "sizeDelta": [240, 80]}},
      {"type": "Image", "fields": {"m_Color": "#F2A93B"}},
      {"type": "Button"}
    ], "children": [
      {"name": "Label", "rect": true, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Text", "fields": {"m_Text": "Tap me", "m_FontSize": 30, "m_Color": "#1E2A3A",
                                    "m_Alignment": "MiddleCenter", "m_RaycastTarget": false}}
      ]}
    ]}
  ]
}
)";

// The screen test of the main screen (`korva test`): its picture before and after a tap on the button.
// The screen is 270x480, so the button's centre (0, -200 on the 540x960 layout) is at 135, 140.
constexpr const char* kMainCase = R"({
  "description": "The main screen, then a tap on its button changes the title.",
  "size": [270, 480],
  "dt": 0.02,
  "input": {"events": [
    {"frame": 5, "touch": "down", "id": 0, "x": 135, "y": 140},
    {"frame": 6, "touch": "up", "id": 0, "x": 135, "y": 140}
  ]},
  "screenshots": [{"frame": 3, "name": "start"}, {"frame": 8, "name": "tapped"}],
  "expect": ["game: the button was tapped"]
}
)";

// What `korva test` writes beside the reference pictures when a case fails.
constexpr const char* kGitIgnore = "tests/**/*.actual.png\ntests/**/*.diff.png\ntests/**/*.actual.log\n";

// The two cells match the 32 by 16 atlas picture, coin on the left and gem on the right; another
// cell size has to be changed in picture too.
constexpr const char* kAtlasSprites =
    R"({"sprites": [{"name": "coin", "rect": [0, 0, 16, 16]}, {"name": "gem", "rect": [16, 0, 16, 16]}]})"
    "\n";

// Fills error only on failure. The result of making the folder is not read, because without the
// folder the file cannot be opened and the stream test reports it.
bool writeText(const fs::path& path, const std::string& text, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closing before the test flushes the buffered bytes, so a late write error counts as well.
  out.close();
  if (!out) error = "Failed to write '" + path.string() + "'";
  return bool(out);
}

// A picture drawn in code, so the template needs no binary files: a disc or a pair of shapes.
std::string picture(int width, int height, bool atlas) {
  Texture2D t(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // In the atlas x wraps every 16 pixels, so x = 17 becomes column 1 of the second cell and
      // both shapes share one centre.
      int cellX = atlas ? x % 16 : x;
      // Pixels count from 0, hence the half pixel: a 16 pixel cell has its centre at 7.5, between
      // columns 7 and 8.
      float cx = (atlas ? 16 : width) / 2.0f - 0.5f, cy = height / 2.0f - 0.5f;
      // The distance as a share of the radius. In the 32 by 32 logo the radius is 16, so the limit
      // of 0.95 keeps pixels within 15.2 of the centre, and the corner at about 1.37 stays
      // transparent.
      float d = std::hypot(cellX - cx, y - cy) / (std::min(atlas ? 16 : width, height) / 2.0f);
      bool gem = atlas && x >= 16;
      // The gem is a diamond, measured by the sum of both offsets. Each offset ends in .5, so the
      // sum is whole and 7.5 parts 7 from 8: in row 7, column 1 gives 6.5 + 0.5 = 7 and is inside,
      // column 0 gives 8 and is outside.
      bool inside = gem ? std::abs(cellX - cx) + std::abs(y - cy) < 7.5f : d < 0.95f;
      Color c = inside ? (gem ? Color{0.3f, 0.6f, 1, 1} : Color{1, 0.8f, 0.2f, 1}) : Color{0, 0, 0, 0};
      t.SetPixel(x, y, c);
    }
  std::vector<uint8_t> png = t.EncodeToPNG();
  // Built from a range, so zero bytes in the PNG are kept and writeText can take it like the
  // texts.
  return std::string(png.begin(), png.end());
}
}  // namespace

CommandUsage newUsage() {
  return {"new", "<folder>", "Write a small working game project into a new folder.",
          "The project has korva.json, the entry module, a screen prefab, a prefab with a bound script, a picture,\n"
          "an atlas and a screen test; `korva run <folder>` plays it at once, `korva test <folder>` tests it.",
          {}, 1, 1};
}

int newCommand(int argc, char** argv) {
  CommandUsage usage = newUsage();
  std::vector<std::string> args;
  if (Parsed p = parseArgs(usage, argc, argv, args); p != Parsed::Ok) return exitCodeOf(p);
  fs::path dir = args[0];
  std::error_code ec;
  // An existing empty folder is accepted. If the emptiness check itself fails it gives false, and
  // the folder is refused.
  if (fs::exists(dir, ec) && !fs::is_empty(dir, ec)) {
    std::fprintf(stderr, "korva new: '%s' exists and is not empty; choose a new folder\n", dir.string().c_str());
    return 1;
  }
  // The pictures are drawn here, before the first file is written.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"korva.json", kProjectJson},
      {"lua/Update/LuaGame.lua", kLuaGame},
      {"lua/Game/Spinner.lua", kSpinner},
      {"assets/ui/main/player.prefab", kPlayerPrefab},
      {"assets/ui/main/main.prefab", kMainPrefab},
      {"tests/main.json", kMainCase},
      {".gitignore", kGitIgnore},
      {"assets/ui/main/logo.png", picture(32, 32, false)},
      {"assets/ui/atlas/icons.png", picture(32, 16, true)},
      {"assets/ui/atlas/icons.png.sprites.json", kAtlasSprites},
  };
  for (const auto& [name, text] : files) {
    std::string error;
    if (!writeText(dir / name, text, error)) {
      std::fprintf(stderr, "korva new: %s\n", error.c_str());
      return 1;
    }
  }
  std::printf("new: wrote a game project to %s\n", dir.string().c_str());
  std::printf("new: play it with `korva run %s`; `korva run --watch %s` restarts it on every save\n",
              dir.string().c_str(), dir.string().c_str());
  std::printf("new: `korva test %s` runs its screen test (tests/main.json)\n", dir.string().c_str());
  return 0;
}

}  // namespace korva::tools
