#pragma once
// Small games made by scripts for the UI tools tests, and their headless runs with scripted input.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Files.h"

namespace korva::test {

// Writes the project dir/game: its LuaGame.Start makes a screen-space canvas (the local `canvas`) and then
// runs `start` (Lua lines); LuaGame.Destroy does nothing.
inline void writeCanvasGame(const std::filesystem::path& dir, const std::string& start) {
  writeFile(dir / "game" / "korva.json", R"({"pack": {"scripts": "lua"}})");
  writeFile(dir / "game" / "lua" / "Update" / "LuaGame.lua", R"(
LuaGame = {}
function LuaGame.Start()
  local canvas = GameObject.New("Canvas")
  canvas:AddComponent("RectTransform")
  canvas:AddComponent("Canvas")
)" + start + R"(end
function LuaGame.Destroy() end
)");
}

// Plays the game in dir/game headless for 12 frames of 0.02 s with the input script `input`, in a home of
// its own (dir), with stdout and stderr in `log`; returns what std::system gives (0 when the run exits 0).
inline int runWithInput(const std::filesystem::path& dir, const std::filesystem::path& input,
                        const std::string& log) {
  std::string cmd = "HOME='" + dir.string() + "' XDG_DATA_HOME= '" KORVA_BINARY_DIR "/korva' run '" +
                    (dir / "game").string() + "' --no-render --dt 0.02 --frames 12 --input '" + input.string() +
                    "' >'" + log + "' 2>&1";
  return std::system(cmd.c_str());
}

}  // namespace korva::test
