/*
 * Checks two text conversions of the asset manager with tables of cases: reading the catalogue
 * that maps asset paths to bundle names, and turning a script's name into its catalogue key and
 * asset name. The catalogue parser writes into the manager's shared state, so a helper isolates
 * each parse, while the script names are compared directly from the returned value.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/assets/CAssetManager.h"
#include "host/assets/CAssetManagerState.h"

namespace korva::host {
namespace {

using Map = std::map<std::string, std::string>;

// Parses into the manager's static state and returns a copy. The reset before keeps entries of
// earlier cases out, and the one after leaves nothing for later tests.
Map parsed(std::string_view text) {
  CAssetManager::resetState();
  CAssetManager::parseCatalogue(text);
  Map out(CAssetManager::state().dictAbName.begin(), CAssetManager::state().dictAbName.end());
  CAssetManager::resetState();
  return out;
}

TEST(Catalogue, LinesAsTheFileFormatDefinesThem) {
  struct Case {
    const char* name;
    std::string text;
    Map expected;
  };
  // In "b|ui/../../x" the name goes one folder down and two up, ending above the base, so b gets
  // no entry; the line for c after it is still read.
  const Case cases[] = {
      {"two paths",
       "assets/ui/a.png,assets/ui/b.png|ui/login\n",
       {{"assets/ui/a.png", "ui/login"}, {"assets/ui/b.png", "ui/login"}}},
      {"empty items are skipped", "a,,b,|x", {{"a", "x"}, {"b", "x"}}},
      {"a second bar ends the bundle name", "a|x|ignored|more", {{"a", "x"}}},
      {"a line without a bar adds nothing", "a,b\nc|y\n\n", {{"c", "y"}}},
      {"a carriage return stays in the bundle name", "a|x\r\n", {{"a", "x\r"}}},
      {"keys are kept as written", "Assets/UI/A.png|x", {{"Assets/UI/A.png", "x"}}},
      {"a later line wins for a repeated path", "a|x\na|y", {{"a", "y"}}},
      {"empty text", "", {}},
      // A bundle name is a file path below a base folder: one that leaves it is refused with its line.
      {"names that leave the base folder are left out",
       "assets/data/t.txt|../evilbundle\na|/etc/x\nb|ui/../../x\nc|ok/bundle\nd|StreamingAssets",
       {{"c", "ok/bundle"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.name;
}

TEST(ScriptReader, KeysAndAssetNames) {
  struct Case {
    const char* fileName;
    const char* key;
    const char* assetName;
  };
  // Keys are lower-cased while asset names keep their case. "Game/UI/LoginView.lua" already ends
  // in ".lua", so only ".bytes" is added; "Common/Util" gets both endings.
  const Case cases[] = {
      {"Update/LuaGame", "assets/encodelua/lua/update/luagame.lua.bytes", "LuaGame.lua.bytes"},
      {"Game/UI/LoginView.lua", "assets/encodelua/lua/game/ui/loginview.lua.bytes", "LoginView.lua.bytes"},
      {"Common/Util", "assets/encodelua/tolua/common/util.lua.bytes", "Util.lua.bytes"},
      // The prefix test is case-sensitive.
      {"update/luagame", "assets/encodelua/tolua/update/luagame.lua.bytes", "luagame.lua.bytes"},
      // A leading "/" is not a folder: the whole name stays the asset name.
      {"/Game", "assets/encodelua/lua//game.lua.bytes", "/Game.lua.bytes"},
      {"/Game/X", "assets/encodelua/lua//game/x.lua.bytes", "X.lua.bytes"},
  };
  for (const Case& c : cases) {
    auto n = CAssetManager::scriptName(c.fileName);
    EXPECT_EQ(n.key, c.key) << c.fileName;
    EXPECT_EQ(n.assetName, c.assetName) << c.fileName;
  }
}

}  // namespace
}  // namespace korva::host
