/*
 * Follows prefabs from bundle files on disk to live objects whose texture and sprite fields come
 * from a second bundle. The fixture registers the component type and installs the prefab support,
 * then the test writes two bundles, opens both and instantiates a prefab from one of them. A
 * failed load from a bundle arrives as a null result plus a logged error, while a failed
 * Instantiate throws.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/AssetDecoders.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/LoadError.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/PrefabAssets.h"
#include "tests/engine/bundle/BundleTestSupport.h"
#include "tests/engine/scene/SceneTestTypes.h"

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PrefabSpriteUser : public Component {
  KORVA_OBJECT(PrefabSpriteUser, Component)
 public:
  Ref<Texture2D> m_texture;
  Ref<Sprite> m_sprite;
  Ref<Sprite> m_first;
};

class PrefabAssetsTest : public SceneTest {
 protected:
  PrefabAssetsTest() {
    // Registration has to precede the parsing of any prefab that names this type, since an unknown
    // type is an error.
    Reflect<PrefabSpriteUser>()
        .field("m_texture", &PrefabSpriteUser::m_texture)
        .field("m_sprite", &PrefabSpriteUser::m_sprite)
        .field("m_first", &PrefabSpriteUser::m_first);
    installPrefabAssets();
    m_logId = Log::subscribe([this](const std::string& m, const std::string&, LogType t) {
      if (t == LogType::Error) errors.push_back(m);
    });
  }
  ~PrefabAssetsTest() override {
    // The callback holds this, so it must be gone before the fixture is.
    Log::unsubscribe(m_logId);
    AssetDecoders::remove(AssetKind::Prefab);
    std::filesystem::remove_all(dir());
  }
  std::filesystem::path dir() const { return std::filesystem::path(KORVA_BINARY_DIR) / "test-prefab-assets"; }
  AssetBundle* open(const BundleWriter& w, const std::string& name) {
    std::filesystem::create_directories(dir());
    std::string path = (dir() / name).string(), error;
    // A fatal assertion needs a function returning void, so a failed write is only recorded here
    // and the caller checks the bundle pointer.
    EXPECT_TRUE(w.writeFile(path, &error)) << error;
    return AssetBundle::LoadFromFile(path);
  }
  std::vector<std::string> errors;
  int m_logId = 0;
};

TEST_F(PrefabAssetsTest, BundlesLoadPrefabsWhoseAssetReferencesResolveFromOpenBundles) {
  BundleWriter art("art");
  // The picture is 4 by 2 pixels: icon_a takes x 0 to 2 and icon_b x 2 to 4.
  art.addAsset(
      "assets/art/atlas.png", AssetKind::Texture, makePng(4, 2),
      {{"icon_a", {0, 0, 2, 2}, {0.5f, 0.5f}, {}, 100}, {"icon_b", {2, 0, 2, 2}, {0.5f, 0.5f}, {}, 100}});
  BundleWriter ui("ui");
  // A bare path gives the texture to a Texture2D field and the first sprite, icon_a, to a Sprite
  // field; #icon_b picks a sprite by name.
  ui.addAsset("assets/ui/icon.prefab", AssetKind::Prefab, std::string_view(R"({"name": "Icon", "components": [
      {"type": "PrefabSpriteUser", "fields": {"m_texture": "assets/art/atlas.png",
       "m_sprite": "assets/art/atlas.png#icon_b", "m_first": "assets/art/atlas.png"}}]})"));
  ui.addAsset(
      "assets/ui/broken.prefab", AssetKind::Prefab,
      std::string_view(
          R"({"name": "B", "components": [{"type": "PrefabSpriteUser", "fields": {"m_sprite": 3}}]})"));
  AssetBundle* artBundle = open(art, "art");
  AssetBundle* uiBundle = open(ui, "ui");
  ASSERT_TRUE(artBundle && uiBundle);

  auto* prefab = uiBundle->LoadAsset<Prefab>("icon");
  ASSERT_NE(prefab, nullptr);
  // Three fields refer to the atlas, but the sprite name is left out and repeats are merged, so
  // one path remains.
  EXPECT_THAT(prefab->assetReferences(), ElementsAre("assets/art/atlas.png"));
  GameObject* icon = Instantiate(*prefab);
  auto* user = icon->GetComponent<PrefabSpriteUser>();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->m_texture.get(), artBundle->LoadAsset<Texture2D>("atlas"));
  ASSERT_TRUE(user->m_sprite && user->m_first);
  EXPECT_EQ(user->m_sprite->name(), "icon_b");
  EXPECT_EQ(user->m_first->name(), "icon_a");

  EXPECT_EQ(uiBundle->LoadAsset("broken"), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(),
            "Failed to load asset 'assets/ui/broken.prefab' from bundle 'ui': object 'B', component "
            "'PrefabSpriteUser', field 'm_sprite': expected an asset path or null, found an integer");

  // A reference that no open bundle holds fails the instantiation.
  auto missing = Prefab::FromText(R"({"name": "M", "components": [{"type": "PrefabSpriteUser",
      "fields": {"m_sprite": "assets/art/atlas.png#icon_z"}}]})",
                                  "m.prefab");
  try {
    // The atlas itself is found in an open bundle; it is the sprite name that matches nothing.
    Instantiate(*missing);
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_THAT(e.what(), HasSubstr("field 'm_sprite': asset 'assets/art/atlas.png#icon_z' not found"));
  }
}

}  // namespace
}  // namespace korva::test
