// Synchronous asset access and unloading on packed bundles: path case, user lists, dependencies, sprites
// and atlases, prefabs resolving their references, and the reset of ClearAllBundle.
#include <algorithm>

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "tests/host/assets/AssetGame.h"

namespace korva::test {
namespace {

using host::CAssetManager;

// Paths are matched without regard to case: three spellings of one picture lead to a single object
// and a single entry in the bundle's user list. That list, not a count of calls, decides when the
// bundle closes.
TEST_F(AssetGame, PathCaseGivesOneAssetAndOneUser) {
  start();
  Object* upper = CAssetManager::GetAsset("UI/Login/LoginView.png");
  Object* lower = CAssetManager::GetAsset("ui/login/loginview.png");
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper, lower);
  EXPECT_NE(objectCast<Texture2D>(upper), nullptr) << "any type: the picture itself";
  EXPECT_EQ(users("ui/login"), Users{Picture});
  // A Ref turns false once its object is destroyed, so it can still be tested after the unload,
  // when the raw pointers must no longer be followed.
  Ref<Object> texture = upper;

  // Two loads, one user: one unload closes the bundle and destroys what was loaded from it.
  CAssetManager::UnloadAsset("ui/login/LOGINVIEW.png");
  EXPECT_TRUE(users("ui/login").empty());
  EXPECT_FALSE(open("ui/login"));
  EXPECT_FALSE(texture);
  // The record stays, so the next access reopens the file.
  EXPECT_NE(CAssetManager::GetAsset("ui/login/loginview.png"), nullptr);
  EXPECT_TRUE(open("ui/login"));

  EXPECT_EQ(CAssetManager::GetAsset("ui/login/nothing.png"), nullptr);
  // A leading "assets/" from the caller is doubled to "assets/assets/ui/login/...", which names
  // nothing.
  EXPECT_EQ(CAssetManager::GetAsset("assets/ui/login/loginview.png"), nullptr) << "the prefix is added";
  // A path of the bundle that was never loaded takes nothing away from the users that hold it.
  CAssetManager::UnloadAsset("ui/login/readme.txt");
  // Neither path is in the user list, which still holds the picture from the reload above, so the
  // bundle has no reason to close.
  CAssetManager::UnloadAsset("ui/login/nothing.png");
  EXPECT_TRUE(open("ui/login"));
  EXPECT_EQ(users("ui/login"), Users{Picture});
}

TEST_F(AssetGame, PathsAndSpritesThatNameNothingAreWarnedOnceWithTheClosestName) {
  start();
  // The second pass repeats each failing lookup, so a warning that was not remembered would be
  // counted twice below. The correct path runs alongside to show that it adds no line.
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(CAssetManager::GetAsset("assets/ui/login/loginview.png"), nullptr);
    EXPECT_EQ(CAssetManager::GetAsset("ui/login/loginveiw.png"), nullptr);
    EXPECT_EQ(CAssetManager::GetAssetSprite("nothing", "ui/atlas/commmon.png"), nullptr);
    EXPECT_EQ(CAssetManager::GetAssetSprite("icon_gol", "UI/Atlas/Common.png"), nullptr);
    EXPECT_NE(CAssetManager::GetAsset("ui/login/loginview.png"), nullptr);
  }
  const std::vector<std::string> expected = {
      "warning: GetAsset('assets/ui/login/loginview.png'): asset paths are given without the leading 'assets/'",
      "warning: GetAsset('ui/login/loginveiw.png'): the catalogue has no asset 'assets/ui/login/loginveiw.png' "
      "(did you mean 'ui/login/loginview.png'?)",
      "warning: GetAssetSprite('ui/atlas/commmon.png'): the catalogue has no asset",
      "warning: GetAssetSprite('icon_gol', 'UI/Atlas/Common.png'): the atlas has no sprite 'icon_gol' (did you "
      "mean 'icon_gold'?)",
  };
  for (const std::string& line : expected) {
    // A log line counts when it begins with the expected text, so whatever follows that text, such
    // as a suggestion, is left open.
    size_t count = std::count_if(logs.begin(), logs.end(), [&](const std::string& l) { return l.find(line) == 0; });
    EXPECT_EQ(count, 1u) << line << "\n" << allLogs();
  }
  EXPECT_FALSE(logged("GetAsset('ui/login/loginview.png')")) << "a path that works gets no warning";
  // A debug run says it at every lookup.
  CAssetManager::setDebugHints(true);
  // This path was already warned about in the loop, so only the hints setting can bring the
  // message out again: one line from the loop plus one from here gives the 2 expected below.
  EXPECT_EQ(CAssetManager::GetAsset("ui/login/loginveiw.png"), nullptr);
  CAssetManager::setDebugHints(false);
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& l) { return l.find("GetAsset('ui/login/loginveiw.png')") != std::string::npos; }),
            2);
}

// One path can stand for several objects. Without a type the picture's path gives its texture;
// with a type the lookup returns the object of that type, or null when the path has none, as with
// the text file asked for as a sprite.
TEST_F(AssetGame, TypedLoadsPickTheAssetOfThatType) {
  start();
  auto* sprite = objectCast<Sprite>(CAssetManager::GetAsset("ui/login/loginview.png", Sprite::staticType()));
  ASSERT_NE(sprite, nullptr) << "a picture asked as a sprite gives its sprite";
  EXPECT_EQ(sprite->name(), "loginview");
  EXPECT_EQ(CAssetManager::GetAsset("ui/login/readme.txt", Sprite::staticType()), nullptr);
  EXPECT_NE(objectCast<Prefab>(CAssetManager::GetAsset("ui/panel/a.prefab", Prefab::staticType())), nullptr);
}

// Loading a prefab enters its path as a user of its own bundle and of the atlas bundle it depends
// on. The lists then change as follows: panel {A, B} and atlas {A, B}; after unloading a, panel
// {B} and atlas {A, B}; after unloading b, panel empty and closed, atlas {A}.
TEST_F(AssetGame, UnloadingTwoAssetsOfABundleOverItsDependency) {
  start();
  ASSERT_NE(CAssetManager::GetAsset("ui/panel/a.prefab"), nullptr);
  ASSERT_NE(CAssetManager::GetAsset("UI/Panel/B.prefab"), nullptr);
  EXPECT_EQ(users("ui/panel"), (Users{A, B}));
  EXPECT_EQ(users("ui/atlas"), (Users{A, B}));

  CAssetManager::UnloadAsset("ui/panel/a.prefab");
  EXPECT_TRUE(open("ui/panel"));
  EXPECT_EQ(users("ui/panel"), Users{B});
  EXPECT_EQ(users("ui/atlas"), (Users{A, B})) << "dependencies are released only with the last user";

  CAssetManager::UnloadAsset("ui/panel/b.prefab");
  EXPECT_FALSE(open("ui/panel"));
  EXPECT_EQ(users("ui/atlas"), Users{A}) << "only the key being unloaded leaves the dependency";
  EXPECT_TRUE(open("ui/atlas"));
}

TEST_F(AssetGame, PrefabsResolveTheirReferencesInTheOpenBundles) {
  start();
  // From a script, as games do it: the dependency (the atlas) is opened before the prefab loads.
  lua(R"(
    local hud = CAssetManager.GetAsset("UI/Hud/Hud.prefab")
    HUD = Object.Instantiate(hud)
  )");
  GameObject* hud = GameObject::Find("Hud");
  ASSERT_NE(hud, nullptr) << allLogs();
  // The root's sprite comes from the atlas bundle and the Face child's from the login bundle, so
  // the one prefab covers two dependencies.
  Sprite* gem = hud->GetComponent<SpriteRenderer>()->sprite().get();
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->name(), "icon_gem");
  Sprite* face = hud->transform()->Find("Face")->gameObject()->GetComponent<SpriteRenderer>()->sprite().get();
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->name(), "loginview");
  // The dependencies list the prefab that needed them, not the sprites it refers to.
  EXPECT_EQ(users("ui/atlas"), Users{Hud});
  EXPECT_EQ(users("ui/login"), Users{Hud});

  // Unloading the prefab closes its dependencies, and what was drawn from them goes with them.
  CAssetManager::UnloadAsset("ui/hud/hud.prefab");
  // Hud was the only user of its own bundle and of both dependencies, so a single unload empties
  // all three lists.
  EXPECT_FALSE(open("ui/atlas"));
  EXPECT_FALSE(open("ui/login"));
  // The instance in the scene outlives the bundles; only its reference to the destroyed sprite
  // becomes empty.
  EXPECT_FALSE(hud->GetComponent<SpriteRenderer>()->sprite());
}

// The atlas path ignores case, but the sprite name must match exactly and be the bare name, not
// the path joined to it with "#".
TEST_F(AssetGame, SpritesWithAndWithoutAnAtlas) {
  start();
  Sprite* gem = CAssetManager::GetAssetSprite("icon_gem", "UI/Atlas/Common.png");
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->name(), "icon_gem");
  EXPECT_EQ(CAssetManager::GetAssetSprite("Icon_Gem", "ui/atlas/common.png"), nullptr)
      << "names keep their case";
  EXPECT_EQ(CAssetManager::GetAssetSprite("ui/atlas/common.png#icon_gem", "ui/atlas/common.png"), nullptr);
  EXPECT_TRUE(CAssetManager::state().m_dicSpriteAtlas.contains(Atlas));
  // The map holds every sprite of the atlas's bundle: a later picture's sprite of the same name wins.
  Sprite* gold = CAssetManager::GetAssetSprite("icon_gold", "ui/atlas/common.png");
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->texture()->width(), 16) << "icon_gold of extra.png replaces that of common.png";
  EXPECT_EQ(CAssetManager::GetAssetSprite("icon_gem", "ui/atlas/common.png"), gem) << "cached";

  // Without an atlas the first argument is the picture's own path, and here its case is ignored
  // again.
  Sprite* single = CAssetManager::GetAssetSprite("UI/Login/LoginView.png", "");
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->name(), "loginview");
  EXPECT_EQ(CAssetManager::GetAssetSprite("ui/login/none.png", ""), nullptr);

  // Sprite lookups enter no user, so the first unload of any path of a sprite-only bundle closes it.
  EXPECT_TRUE(users("ui/atlas").empty());
  Ref<Sprite> held = gem;
  // extra.png was never requested by path. The unload still closes the bundle because its user
  // list is empty, whereas a list that still holds another path keeps a bundle open.
  CAssetManager::UnloadAsset("ui/atlas/extra.png");
  EXPECT_FALSE(open("ui/atlas"));
  EXPECT_FALSE(held);
  EXPECT_FALSE(CAssetManager::state().m_dicSpriteAtlas.contains(Atlas))
      << "the bundle's atlas maps go with it";
  Sprite* again = CAssetManager::GetAssetSprite("icon_gem", "ui/atlas/common.png");
  ASSERT_NE(again, nullptr) << "reopened and mapped anew";
  EXPECT_TRUE(open("ui/atlas"));
}

TEST_F(AssetGame, AnAtlasMapWhoseSpritesWereDestroyedIsBuiltAnew) {
  start();
  ASSERT_NE(CAssetManager::GetAssetSprite("icon_gem", "ui/atlas/common.png"), nullptr);
  // Closing the atlas as a dependency destroys its sprites but keeps the map: a lookup builds it anew.
  ASSERT_NE(CAssetManager::GetAsset("ui/panel/a.prefab"), nullptr);
  // The sprite lookup entered no user, so the prefab is the atlas bundle's only one and unloading
  // it closes the atlas too.
  CAssetManager::UnloadAsset("ui/panel/a.prefab");
  EXPECT_FALSE(open("ui/atlas"));
  // The map now points at destroyed sprites, so its presence alone does not mean its entries can
  // be handed out.
  EXPECT_TRUE(CAssetManager::state().m_dicSpriteAtlas.contains(Atlas));
  Sprite* gem = CAssetManager::GetAssetSprite("icon_gem", "ui/atlas/common.png");
  ASSERT_NE(gem, nullptr);
  EXPECT_FALSE(gem->isDestroyed());
}

// Clearing differs from unloading: the bundles and the catalogue are dropped, but objects already
// loaded and the atlas maps survive. With no catalogue, even a path that worked before finds
// nothing.
TEST_F(AssetGame, ClearAllBundleForgetsEverythingUntilTheCatalogueIsReloaded) {
  start();
  Object* picture = CAssetManager::GetAsset("ui/login/loginview.png");
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(CAssetManager::GetAssetSprite("icon_gem", "ui/atlas/common.png"), nullptr);
  CAssetManager::ClearAllBundle();
  EXPECT_TRUE(CAssetManager::state().m_dicAssetBundle.empty());
  EXPECT_TRUE(CAssetManager::state().dictAbName.empty());
  EXPECT_FALSE(picture->isDestroyed()) << "objects loaded before stay valid";
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_TRUE(CAssetManager::state().m_dicSpriteAtlas.contains(Atlas));
  EXPECT_EQ(CAssetManager::GetAsset("ui/login/loginview.png"), nullptr);
  EXPECT_EQ(luaText("return CAssetManager.GetAsset('ui/login/loginview.png')"), "nil");

  // Scripts reload the catalogue the way an update does.
  lua("CAssetManager.SetGameModule(function() RELOADED = true end)");
  // The callback may arrive some time after the call, so the test waits for the flag it sets
  // before looking anything up.
  settle([&] { return luaText("return RELOADED") == "true"; });
  ASSERT_EQ(luaText("return RELOADED"), "true");
  Object* reloaded = CAssetManager::GetAsset("ui/login/loginview.png");
  ASSERT_NE(reloaded, nullptr);
  // The old picture was not destroyed, so its address cannot have been reused and the two pointers
  // can be compared.
  EXPECT_NE(reloaded, picture) << "a fresh bundle loads a fresh object";
}

TEST_F(AssetGame, ScriptsReachBothFormsOfGetAssetAndTheSpriteAndUnloadFunctions) {
  start();
  EXPECT_EQ(luaText("return CAssetManager.GetAsset('UI/Login/LoginView.png').name"), "loginview");
  // A script may give the type as a string, as here, or as the type itself, as with GameObject
  // further down. Equality in Lua shows that both functions return the same sprite.
  EXPECT_EQ(luaText("return CAssetManager.GetAsset('ui/login/loginview.png', 'Sprite') == "
                    "CAssetManager.GetAssetSprite('ui/login/loginview.png', '')"),
            "true");
  EXPECT_EQ(luaText("return CAssetManager.GetAsset('ui/login/readme.txt', 'Sprite')"), "nil");
  // The text "hello" is joined to the length of its bytes, 5, so one string checks both fields.
  EXPECT_EQ(luaText("local t = CAssetManager.GetAsset('ui/login/readme.txt') return t.text .. #t.bytes"),
            "hello5")
      << "a text asset shows its content";
  EXPECT_EQ(luaText("return CAssetManager.GetAsset('ui/panel/a.prefab', GameObject) ~= nil"), "true")
      << "GameObject names the prefab type";
  EXPECT_EQ(luaText("return CAssetManager.GetAssetSprite('icon_gem', 'ui/atlas/common.png').name"),
            "icon_gem");
  // The typed load of readme.txt found no sprite but entered its path as a user all the same.
  EXPECT_EQ(users("ui/login"), (Users{Picture, "assets/ui/login/readme.txt"}));
  // Each path was requested more than once but is listed once, so one unload apiece empties the
  // list and closes the bundle.
  lua("CAssetManager.UnloadAsset('ui/login/loginview.png') CAssetManager.UnloadAsset('ui/login/readme.txt')");
  EXPECT_FALSE(open("ui/login"));
  // A known type that the asset lacks gives nil, but an unknown type name raises a script error.
  // ADD_FAILURE is reached only if nothing was thrown.
  try {
    lua("CAssetManager.GetAsset('ui/login/loginview.png', 'NoSuchType')");
    ADD_FAILURE() << "an unknown type is an error";
  } catch (const binding::ScriptError& e) {
    EXPECT_NE(e.message().find("invalid arguments to method: CAssetManager.GetAsset"), std::string::npos)
        << e.message();
  }
}

}  // namespace
}  // namespace korva::test
