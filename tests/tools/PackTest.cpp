#include "engine/assets/Sprite.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "tests/tools/AssetGame.h"

namespace korva::test {
namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class PackTest : public GameTest {
 protected:
  PackTest() { makeProject(); }
  void makeProject() {
    script("Update/LuaGame", "LuaGame = {}");
    script("Common/Util", "return {}");
    write(project / "assets/ui/atlas/common.png", pngOf(64, 32));
    write(project / "assets/ui/atlas/common.png.sprites.json",
          R"({"sprites": [{"name": "icon_gold", "rect": [0, 0, 32, 32]},
                          {"name": "icon_gem", "rect": [32, 0, 32, 32], "pivot": [0, 1]}]})");
    write(project / "assets/ui/login/loginview.prefab",
          R"({"name": "LoginView", "components": [{"type": "SpriteRenderer",
                                                       "fields": {"sprite": "assets/ui/atlas/common.png#icon_gem"}}]})");
    write(project / "assets/ui/login/readme.txt", "hello");
  }
};

TEST_F(PackTest, WritesBundlesManifestAndCatalogue) {
  pack();
  std::string catalogue = readAll(packed / "AssetRelateData.txt");
  EXPECT_NE(catalogue.find("assets/ui/login/loginview.prefab,assets/ui/login/readme.txt|ui/login\n"),
            std::string::npos)
      << catalogue;
  EXPECT_NE(catalogue.find("assets/encodelua/lua/update/luagame.lua.bytes"), std::string::npos);
  EXPECT_NE(catalogue.find("assets/encodelua/tolua/common/util.lua.bytes"), std::string::npos)
      << "a script named without Update or Game is keyed where the script reader looks for it";
  EXPECT_NE(catalogue.find("assets/encodelua/tolua/korva/korvabase.lua.bytes"), std::string::npos);

  resetEngine();
  AssetBundle* manifestBundle = AssetBundle::LoadFromFile((packed / "StreamingAssets").string());
  ASSERT_NE(manifestBundle, nullptr);
  auto* manifest = manifestBundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetAllDependencies("ui/login"), std::vector<std::string>{"ui/atlas"})
      << "the prefab names a picture of another bundle";
  AssetBundle* atlas = AssetBundle::LoadFromFile((packed / "ui/atlas").string());
  ASSERT_NE(atlas, nullptr);
  auto sprites = atlas->LoadAllAssets(Sprite::staticType());
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[1]->name(), "icon_gem");
  EXPECT_EQ(static_cast<Sprite*>(sprites[1])->pivot(), Vector2(0, 1));
}

TEST_F(PackTest, UnchangedBundlesAreNotRewritten) {
  pack();
  auto stamp = fs::last_write_time(packed / "ui/atlas");
  packLines.clear();
  pack();
  EXPECT_NE(packLines.back().find("0 written"), std::string::npos) << packLines.back();
  write(project / "assets/ui/login/readme.txt", "changed");
  packLines.clear();
  pack();
  EXPECT_NE(packLines.back().find("1 written"), std::string::npos) << packLines.back();
  EXPECT_EQ(fs::last_write_time(packed / "ui/atlas"), stamp);
}

TEST_F(PackTest, ErrorsNameTheFile) {
  struct Case {
    const char* name;
    std::function<void(PackTest&)> damage;
    std::string expected;
  };
  const Case cases[] = {
      {"bad sprite list",
       [](PackTest& t) { write(t.project / "assets/ui/atlas/common.png.sprites.json", "{"); },
       "common.png.sprites.json"},
      {"sprite outside the picture",
       [](PackTest& t) {
         write(t.project / "assets/ui/atlas/common.png.sprites.json",
               R"({"sprites": [{"name": "big", "rect": [0, 0, 65, 32]}]})");
       },
       "sprite 'big' lies outside the 64x32 picture"},
      {"bad prefab", [](PackTest& t) { write(t.project / "assets/ui/login/loginview.prefab", "{]"); },
       "loginview.prefab"},
      {"prefab naming a missing asset",
       [](PackTest& t) {
         write(
             t.project / "assets/ui/login/loginview.prefab",
             R"({"name": "V", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "assets/no.png"}}]})");
       },
       "names 'assets/no.png', which the project lacks"},
      {"bad description", [](PackTest& t) { write(t.project / "korva.json", "nope"); }, "korva.json"},
      {"a bundle named like another's folder",
       [](PackTest& t) { write(t.project / "assets/ui/loose.txt", "x"); },
       "would be a file where bundle 'ui/atlas'"},
      {"two files with one asset path",
       [](PackTest& t) { write(t.project / "assets/UI/Login/ReadMe.txt", "again"); }, "is also used by"},
  };
  for (const Case& c : cases) {
    fs::remove_all(project);
    makeProject();
    c.damage(*this);
    try {
      pack();
      ADD_FAILURE() << c.name << ": packed without an error";
    } catch (const tools::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace korva::test
