// Bundles written by BundleWriter, opened and loaded as the host does: lookups, sub-assets,
// refusal of a second open, unloading, asynchronous opens and loads, manifests, decoder hooks.
#include <gtest/gtest.h>

#include "engine/assets/AssetDecoders.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/MaterialFile.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/ObjectStore.h"
#include "tests/engine/bundle/BundleTestSupport.h"

namespace korva {
namespace {

// Stands in for the scene layer's prefab object.
class TestPrefab : public Object {
  KORVA_OBJECT(TestPrefab, Object)
 public:
  // Holds the asset's bytes exactly as the decoder received them, so a test can compare them with
  // what was written.
  std::string json;
};

// The three rects tile a 4x3 picture exactly: two 2x2 squares side by side at y 0 and a 4x1 strip
// at y 2. icon_gem has a corner pivot, a border and 50 pixels per unit, so a mixed-up or defaulted
// field shows. Icon_Big has capitals because sprite names keep their case, unlike asset paths.
std::vector<SpriteEntry> atlasSprites() {
  return {{"icon_gold", {0, 0, 2, 2}, {0.5f, 0.5f}, {}, 100},
          {"icon_gem", {2, 0, 2, 2}, {0, 1}, {1, 0, 1, 0}, 50},
          {"Icon_Big", {0, 2, 4, 1}, {0.5f, 0}, {}, 100}};
}

class BundleTest : public test::EngineFixture {
 protected:
  // A failed write is only recorded, not fatal, and the path is returned anyway. Callers therefore
  // check the bundle they open from it before using it.
  std::string write(const BundleWriter& w, const std::string& fileName) {
    std::string path = file(fileName);
    std::string error;
    EXPECT_TRUE(w.writeFile(path, &error)) << error;
    return path;
  }
  // ui/login: a sprite atlas, a picture with sprites of its own, a prefab and a text of the same stem.
  std::string writeLogin(const std::string& fileName = "ui_login") {
    BundleWriter w("ui/login");
    // The path is given in mixed case and comes back from the bundle in lower case. This asset
    // must stay ahead of the prefab: both have the stem loginview, and an untyped lookup by stem
    // takes the first in stored order.
    w.addAsset("Assets/UI/Login/LoginView.png", AssetKind::Texture, test::makePng(4, 3), atlasSprites());
    w.addAsset("assets/ui/login/loginview.prefab", AssetKind::Prefab,
               std::string_view("{\"name\":\"LoginView\"}"));
    w.addAsset("assets/ui/login/loginbg.png", AssetKind::Texture, test::makePng(2, 2),
               {{"loginbg", {0, 0, 2, 2}, {0.5f, 0.5f}, {}, 100}});
    w.addAsset("assets/ui/login/notes.txt", AssetKind::Text, std::string_view("hello"));
    return write(w, fileName);
  }
};

TEST_F(BundleTest, EveryAssetKindRoundTrips) {
  auto ogg = test::readBytes(test::fixture("tone.ogg"));
  // The font may not be installed. readBytes then gives an empty vector, and the font is neither
  // written nor checked.
  auto ttf = test::readBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // The explicit length keeps the zero byte in the middle; built from the bare literal, the string
  // would end after "a". With the 0xff byte it shows that text assets carry arbitrary bytes.
  const std::string binary("a\0b\xff", 4);
  MaterialDescription mat;
  mat.shader = "UI/Guide";
  mat.floats = {{"_Cutoff", 0.25f}};
  mat.colors = {{"_Color", {1, 0, 0, 1}}};
  mat.textures = {{"_MainTex", "assets/art/pic.png"}};

  BundleWriter w("Art");
  w.addAsset("assets/art/data.bytes", AssetKind::Text, binary);
  w.addAsset("assets/art/pic.png", AssetKind::Texture, test::makePng(3, 2));
  w.addAsset("assets/art/beep.wav", AssetKind::Audio, test::makeWav({0.5f, -0.5f, 0.25f}, 1, 11025, 16));
  w.addAsset("assets/art/tone.ogg", AssetKind::Audio, ogg);
  w.addAsset("assets/art/guide.mat", AssetKind::Material, writeMaterialFile(mat));
  w.addAsset("assets/art/view.prefab", AssetKind::Prefab, std::string_view("{\"root\":1}"));
  // No decoder is registered for this kind, so the asset comes back below as a TextAsset holding
  // the raw bytes. The prefab takes the same route here.
  w.addAsset("assets/art/thing.custom", "custom", std::string_view("raw"));
  if (!ttf.empty()) w.addAsset("assets/art/main.ttf", AssetKind::Font, ttf);
  w.setDependencies({"shared", "fonts"});
  // The file is called "art" while the bundle was named "Art". The name expected below shows that
  // it is read from the contents, with its case kept, and not taken from the file name.
  AssetBundle* b = AssetBundle::LoadFromFile(write(w, "art"));
  ASSERT_NE(b, nullptr) << lastError();
  EXPECT_EQ(b->name(), "Art");
  EXPECT_EQ(b->dependencies(), (std::vector<std::string>{"shared", "fonts"}));
  EXPECT_EQ(b->GetAllAssetNames()[0], "assets/art/data.bytes");

  auto* text = b->LoadAsset<TextAsset>("assets/art/data.bytes");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), binary);
  EXPECT_EQ(text->name(), "data");

  auto* pic = b->LoadAsset<Texture2D>("pic");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->width(), 3);
  // Index 1 is x = 1, y = 0 in the bottom row, so makePng gave it 1*10, 0*10, 7 and 255 - 1.
  EXPECT_EQ(pic->GetPixels32()[1], (Color32{10, 0, 7, 254}));

  auto* beep = b->LoadAsset<AudioClip>("beep.wav");
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->frequency(), 11025);
  EXPECT_EQ(beep->samples(), 3);
  // The tolerance covers 16-bit rounding: -0.5 * 32767 is -16383.5, stored as -16384, which may
  // not read back as exactly -0.5.
  EXPECT_NEAR(beep->data()[1], -0.5f, 1e-4);
  auto* tone = b->LoadAsset<AudioClip>("tone");
  ASSERT_NE(tone, nullptr);
  EXPECT_EQ(tone->samples(), 800);

  auto* guide = b->LoadAsset<Material>("guide");
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->shader(), "UI/Guide");
  EXPECT_FLOAT_EQ(guide->GetFloat("_Cutoff"), 0.25f);
  // The material names its texture by full path, and the result must be the very object already
  // loaded as "pic", not a second decoded copy.
  EXPECT_EQ(guide->mainTexture(), pic);

  auto* prefab = b->LoadAsset<TextAsset>("view");
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(prefab->text(), "{\"root\":1}");
  auto* custom = b->LoadAsset<TextAsset>("thing");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->text(), "raw");

  if (!ttf.empty()) {
    auto* font = b->LoadAsset<Font>("main");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->data(), ttf);
    EXPECT_GT(font->metrics(16).ascent, 0);
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}

TEST_F(BundleTest, LookupByFullPathOrFileNameOfAType) {
  AssetBundle* b = AssetBundle::LoadFromFile(writeLogin());
  ASSERT_NE(b, nullptr) << lastError();
  EXPECT_EQ(b->GetAllAssetNames(),
            (std::vector<std::string>{"assets/ui/login/loginview.png", "assets/ui/login/loginview.prefab",
                                      "assets/ui/login/loginbg.png", "assets/ui/login/notes.txt"}));
  Object* tex = b->LoadAsset("assets/ui/login/loginview.png");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->type(), Texture2D::staticType());
  // One lookup and its expected result. A null type means no filter, and an empty expectName means
  // that the lookup must give null.
  struct Case {
    const char* name;
    const TypeInfo* type;
    std::string expectName;  // "" for nothing
    const TypeInfo* expectType;
  } cases[] = {
      {"UI/Login/LoginView.png", nullptr, "",
       nullptr},  // a partial path is neither a full path nor a file name
      {"Assets/UI/Login/LoginView.PNG", nullptr, "loginview", Texture2D::staticType()},
      {"LOGINVIEW", nullptr, "loginview",
       Texture2D::staticType()},  // first of the same stem, in stored order
      {"loginview.png", Object::staticType(), "loginview", Texture2D::staticType()},
      {"loginview", TextAsset::staticType(), "loginview", TextAsset::staticType()},
      {"loginview.prefab", nullptr, "loginview", TextAsset::staticType()},
      {"assets/ui/login/loginview.png", Sprite::staticType(), "icon_gold", Sprite::staticType()},
      {"loginview", Sprite::staticType(), "icon_gold", Sprite::staticType()},
      {"notes.txt", Sprite::staticType(), "", nullptr},
      {"loginview.png", AudioClip::staticType(), "", nullptr},
      {"missing.png", nullptr, "", nullptr},
  };
  // The type takes part in choosing the entry, not just in checking the result: "loginview" as a
  // TextAsset passes over the picture and finds the prefab. Asking for a Sprite gives the first
  // sprite of the matching picture, icon_gold, while asking for Object gives the texture itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = b->LoadAsset(c.name, c.type);
    if (c.expectName.empty()) {
      EXPECT_EQ(o, nullptr);
      continue;
    }
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name(), c.expectName);
    EXPECT_EQ(o->type(), c.expectType);
  }
  // Repeated loads give the same objects; a sprite shows the texture loaded from its entry.
  EXPECT_EQ(b->LoadAsset("loginview.png"), tex);
  // The stem and the full path must lead to the same cached sprite, so sub-assets are shared
  // between loads just as main assets are.
  auto* gold = b->LoadAsset<Sprite>("loginview");
  EXPECT_EQ(b->LoadAsset<Sprite>("Assets/UI/Login/LoginView.png"), gold);
  EXPECT_EQ(gold->texture(), tex);
  EXPECT_TRUE(b->Contains("ASSETS/ui/login/notes.txt"));
  EXPECT_TRUE(b->Contains("notes"));
  EXPECT_FALSE(b->Contains("ui/login/notes.txt"));
  EXPECT_TRUE(errors.empty()) << lastError();
}

TEST_F(BundleTest, SpritesOfAnAtlasAndOfTheWholeBundle) {
  AssetBundle* b = AssetBundle::LoadFromFile(writeLogin());
  ASSERT_NE(b, nullptr) << lastError();
  // Turns objects into "Type:name" strings, so one comparison checks type, name and order
  // together.
  auto names = [](const std::vector<Object*>& objects) {
    std::vector<std::string> out;
    for (Object* o : objects) out.push_back(std::string(o->type()->name) + ":" + o->name());
    return out;
  };
  EXPECT_EQ(names(b->LoadAssetWithSubAssets("loginview.png", Sprite::staticType())),
            (std::vector<std::string>{"Sprite:icon_gold", "Sprite:icon_gem", "Sprite:Icon_Big"}));
  // Without a type filter the main object comes first, followed by its sprites in the order they
  // were written.
  EXPECT_EQ(names(b->LoadAssetWithSubAssets("assets/ui/login/loginview.png")),
            (std::vector<std::string>{"Texture2D:loginview", "Sprite:icon_gold", "Sprite:icon_gem",
                                      "Sprite:Icon_Big"}));
  EXPECT_EQ(
      names(b->LoadAllAssets(Sprite::staticType())),
      (std::vector<std::string>{"Sprite:icon_gold", "Sprite:icon_gem", "Sprite:Icon_Big", "Sprite:loginbg"}));
  EXPECT_EQ(names(b->LoadAllAssets(Texture2D::staticType())),
            (std::vector<std::string>{"Texture2D:loginview", "Texture2D:loginbg"}));
  // The eight are loginview with its 3 sprites, the prefab, loginbg with its 1 sprite, and notes:
  // 4 + 1 + 2 + 1.
  EXPECT_EQ(b->LoadAllAssets().size(), 8u);

  auto* gem = objectCast<Sprite>(b->LoadAssetWithSubAssets("loginview", Sprite::staticType())[1]);
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->rect(), (Rect{2, 0, 2, 2}));
  EXPECT_EQ(gem->pivot(), (Vector2{0, 1}));
  EXPECT_EQ(gem->border(), (Vector4{1, 0, 1, 0}));
  EXPECT_EQ(gem->pixelsPerUnit(), 50.f);
  EXPECT_EQ(gem->texture(), b->LoadAsset("loginview.png"));
}

TEST_F(BundleTest, ASecondOpenOfAnOpenFileOrNameIsRefused) {
  std::string path = writeLogin();
  AssetBundle* first = AssetBundle::LoadFromFile(path);
  ASSERT_NE(first, nullptr);
  // The first four addresses reach the same file by different spellings, so the check has to
  // compare resolved files and not strings. The last is a separate file holding the same bundle
  // name, which is refused by name, and the reason quotes the path of the bundle already open.
  struct Case {
    std::string address;
    std::string reason;
  } cases[] = {
      {path, "the file is already open as a bundle"},
      {"file://" + path, "the file is already open as a bundle"},
      {"file:///" + path, "the file is already open as a bundle"},
      {(dir / "." / "ui_login").string(), "the file is already open as a bundle"},
      {writeLogin("copy_of_login"), "a bundle named 'ui/login' is already open from '" + path + "'"},
  };
  for (const Case& c : cases) {
    // Clearing here makes the count of one below belong to this attempt alone. The message repeats
    // the address as the caller spelled it, prefix included.
    errors.clear();
    EXPECT_EQ(AssetBundle::LoadFromFile(c.address), nullptr) << c.address;
    ASSERT_EQ(errors.size(), 1u) << c.address;
    EXPECT_EQ(errors[0], "Failed to open bundle '" + c.address + "': " + c.reason);
  }
  // An asynchronous open is refused the same way.
  errors.clear();
  auto request = AssetBundle::LoadFromFileAsync(path);
  stepUntilDone(request);
  EXPECT_EQ(request->assetBundle(), nullptr);
  EXPECT_EQ(lastError(), "Failed to open bundle '" + path + "': the file is already open as a bundle");
  // The refused opens must leave no entry behind, and the first bundle stays open.
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(), std::vector<AssetBundle*>{first});

  // Once unloaded, the file opens again; while an asynchronous open runs, a synchronous one is refused.
  first->Unload(false);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  // No frame is stepped before the synchronous attempt, so the request must claim the file as soon
  // as it is made and not when its bundle appears.
  auto reopen = AssetBundle::LoadFromFileAsync("file://" + path);
  errors.clear();
  EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
  EXPECT_EQ(errors.size(), 1u);
  stepUntilDone(reopen);
  ASSERT_NE(reopen->assetBundle(), nullptr) << lastError();
  EXPECT_EQ(reopen->assetBundle()->name(), "ui/login");
}

TEST_F(BundleTest, UnloadDestroysLoadedObjectsOnlyWhenAsked) {
  std::string path = writeLogin();
  // Both rounds use the same path, so a round must leave no bundle open. In the false round the
  // second bundle is unloaded before the loop goes on.
  for (bool destroyObjects : {false, true}) {
    SCOPED_TRACE(destroyObjects);
    AssetBundle* b = AssetBundle::LoadFromFile(path);
    ASSERT_NE(b, nullptr) << lastError();
    Ref<Object> tex(b->LoadAsset("loginview.png"));
    Ref<Object> sprite(b->LoadAsset("loginview", Sprite::staticType()));
    Ref<Object> text(b->LoadAsset("notes"));
    // The bundle is an object too, and its own reference must go empty in both rounds; the flag
    // decides only about the assets loaded from it.
    Ref<AssetBundle> bundle(b);
    ASSERT_TRUE(tex && sprite && text);
    b->Unload(destroyObjects);
    EXPECT_FALSE(bundle);
    // Checked before a frame is stepped: references to destroyed objects read as empty at once,
    // although the memory is freed later.
    EXPECT_EQ(bool(tex), !destroyObjects);
    EXPECT_EQ(bool(sprite), !destroyObjects);
    EXPECT_EQ(bool(text), !destroyObjects);
    player.step(1.0 / 60);  // frees destroyed objects
    if (!destroyObjects) {
      EXPECT_EQ(objectCast<Sprite>(sprite.get())->texture(), tex.get());
      // The reopened bundle makes new objects; the old ones stay as they were.
      AssetBundle* again = AssetBundle::LoadFromFile(path);
      ASSERT_NE(again, nullptr) << lastError();
      // Comparing addresses is sound because the old texture is still alive, so a new object
      // cannot occupy its place.
      EXPECT_NE(again->LoadAsset("loginview.png"), tex.get());
      // This destroys what the second bundle loaded. The texture from the first one must survive,
      // since ownership goes by the bundle object and not by the file.
      again->Unload(true);
      EXPECT_TRUE(tex);
    }
  }
  // A destroyed asset is loaded anew by the next request.
  AssetBundle* b = AssetBundle::LoadFromFile(path);
  ASSERT_NE(b, nullptr);
  Object* text = b->LoadAsset("notes");
  Ref<Object> first(text);
  Object::DestroyImmediate(text);
  Object* second = b->LoadAsset("notes");
  ASSERT_NE(second, nullptr);
  // The old object is tested through its Ref. The raw pointer dangles after DestroyImmediate, and
  // comparing it with the second would prove nothing because the address may be used again.
  EXPECT_FALSE(first);
  EXPECT_FALSE(second->isDestroyed());
}

TEST_F(BundleTest, AsynchronousOpenAndLoadsRunOverFrames) {
  std::string path = writeLogin();
  auto open = AssetBundle::LoadFromFileAsync("file:///" + path);
  EXPECT_FALSE(open->isDone());
  EXPECT_EQ(open->path(), "file:///" + path);
  stepUntilDone(open);
  ASSERT_TRUE(open->isDone());
  AssetBundle* b = open->assetBundle();
  ASSERT_NE(b, nullptr) << lastError();
  EXPECT_EQ(b->path(), "/" + path);

  // A routine waits on a load; the sprite and its texture are made on the main thread.
  Object* loaded = nullptr;
  bool finished = false;
  // The lambda needs a name that outlives the loop below. Its coroutine reaches the captured
  // variables through the lambda object after each suspension, so calling a temporary lambda would
  // leave it dangling.
  auto routine = [&]() -> Routine {
    auto request = b->LoadAssetAsync("Assets/UI/Login/LoginView.png", Sprite::staticType());
    co_await request;
    loaded = request->asset();
    auto all = b->LoadAllAssetsAsync(Texture2D::staticType());
    co_await all;
    // An ASSERT cannot be used here because it expands to a plain return, which a coroutine does
    // not allow.
    EXPECT_EQ(all->allAssets().size(), 2u);
    finished = true;
  };
  RoutineHandle h = RoutineScheduler::start(nullptr, routine());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // stepUntilDone takes an AsyncOperation, and a routine has only a handle, so its bounds of
  // frames and time are repeated here.
  for (int i = 0; i < 1000000 && h.running() && std::chrono::steady_clock::now() < end; ++i) {
    player.step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The loop also ends on a timeout or if the routine stops early; the flag proves that its last
  // line was reached.
  ASSERT_TRUE(finished);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->name(), "icon_gold");
  EXPECT_EQ(b->LoadAsset("loginview", Sprite::staticType()), loaded);

  // A load that matches nothing, and one whose bundle is unloaded before it ends, give nothing.
  auto missing = b->LoadAssetAsync("nothing.png");
  // Started while the other load is pending, so two requests overlap on one bundle. Its result is
  // the loginbg texture and its single sprite.
  auto sub = b->LoadAssetWithSubAssetsAsync("loginbg");
  EXPECT_FALSE(missing->isDone());
  stepUntilDone(missing);
  stepUntilDone(sub);
  EXPECT_EQ(missing->asset(), nullptr);
  EXPECT_EQ(sub->allAssets().size(), 2u);
  auto orphan = b->LoadAssetAsync("notes");
  // The request must still finish after its bundle is gone, or code waiting on it would hang.
  // Neither this nor the unmatched name counts as an error, as the empty log below shows.
  b->Unload(true);
  stepUntilDone(orphan);
  EXPECT_TRUE(orphan->isDone());
  EXPECT_EQ(orphan->asset(), nullptr);
  EXPECT_TRUE(errors.empty()) << lastError();

  // An asynchronous open of a missing file fails with the path in the error.
  auto bad = AssetBundle::LoadFromFileAsync(file("missing"));
  stepUntilDone(bad);
  EXPECT_EQ(bad->assetBundle(), nullptr);
  EXPECT_EQ(lastError(), "Failed to open bundle '" + file("missing") + "': No such file or directory");
}

TEST_F(BundleTest, ManifestAnswersFullDependencyLists) {
  ManifestData data;
  // a, b and c form a cycle, d leads into it, e is a leaf that d uses, and lone has no links at
  // all.
  data.bundles = {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"b", "e"}}, {"e", {}}, {"lone", {}}};
  BundleWriter w(std::string(AssetBundleManifest::kBundleName));
  w.addManifest(data);
  std::string path = write(w, "StreamingAssets");
  AssetBundle* b = AssetBundle::LoadFromFile(path);
  ASSERT_NE(b, nullptr) << lastError();
  EXPECT_EQ(b->name(), "StreamingAssets");
  auto* m = b->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(m, nullptr) << lastError();
  // The manifest has to outlive its bundle, because a host can unload the bundle and go on asking
  // for dependencies.
  Ref<AssetBundleManifest> kept(m);
  b->Unload(false);
  ASSERT_TRUE(kept);
  using L = std::vector<std::string>;
  EXPECT_EQ(m->GetAllAssetBundles(), (L{"a", "b", "c", "d", "e", "lone"}));
  EXPECT_EQ(m->GetDirectDependencies("d"), (L{"b", "e"}));
  EXPECT_EQ(m->GetAllDependencies("a"), (L{"b", "c"}));  // the cycle back to a ends there
  // The order is breadth first: d gives b and e, then b adds c, and c adds a, whose own b is
  // already listed. Going depth first would give b, c, a, e.
  EXPECT_EQ(m->GetAllDependencies("d"), (L{"b", "e", "c", "a"}));
  EXPECT_EQ(m->GetAllDependencies("lone"), L{});
  EXPECT_EQ(m->GetAllDependencies("unknown"), L{});

  std::string error;
  ManifestData out;
  // In turn: empty text, an array at the top, bundles that is not a list, an empty name, a
  // repeated name, and a dependency that is not a string.
  for (const char* bad : {"", "[]", "{\"bundles\": 1}", "{\"bundles\": [{\"name\": \"\"}]}",
                          "{\"bundles\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}",
                          "{\"bundles\": [{\"name\": \"a\", \"dependencies\": [1]}]}"})
    EXPECT_FALSE(parseManifest(bad, out, error)) << bad;
}

TEST_F(BundleTest, RegisteredDecoderMakesPrefabObjects) {
  AssetDecoders::set(AssetKind::Prefab, TestPrefab::staticType(),
                     [](const AssetSource& src, std::string& error) {
                       std::string text(src.bytes.begin(), src.bytes.end());
                       if (text.find("broken") != std::string::npos) {
                         error = "not a prefab";
                         return static_cast<Object*>(nullptr);
                       }
                       auto* p = ObjectStore::create<TestPrefab>();
                       p->json = text;
                       return static_cast<Object*>(p);
                     });
  // Removes the decoder on leaving the test, even when an ASSERT returns early, so prefabs in
  // later tests load as text again.
  struct Reset {
    ~Reset() { AssetDecoders::remove(AssetKind::Prefab); }
  } reset;
  BundleWriter w("prefabs");
  w.addAsset("assets/p/good.prefab", AssetKind::Prefab, std::string_view("{\"ok\":1}"));
  w.addAsset("assets/p/bad.prefab", AssetKind::Prefab, std::string_view("broken"));
  AssetBundle* b = AssetBundle::LoadFromFile(write(w, "prefabs"));
  ASSERT_NE(b, nullptr);
  auto* good = b->LoadAsset<TestPrefab>("good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->json, "{\"ok\":1}");
  // The decoder never sets a name, so the loader must have given the object its file stem.
  EXPECT_EQ(good->name(), "good");
  // Once a decoder is registered, the kind no longer falls back to text, and asking for a
  // TextAsset finds nothing.
  EXPECT_EQ(b->LoadAsset<TextAsset>("good"), nullptr);
  EXPECT_EQ(b->LoadAsset("bad"), nullptr);
  EXPECT_EQ(lastError(), "Failed to load asset 'assets/p/bad.prefab' from bundle 'prefabs': not a prefab");
}

TEST_F(BundleTest, MaterialTexturesResolveAcrossOpenBundles) {
  BundleWriter art("art");
  art.addAsset("assets/art/bg.png", AssetKind::Texture, test::makePng(2, 2));
  BundleWriter mats("mats");
  MaterialDescription d;
  // One path exists in the other bundle and one exists nowhere, so the material shows both
  // outcomes. A missing texture costs a warning and a null slot, not the whole material.
  d.textures = {{"_MainTex", "assets/art/bg.png"}, {"_Mask", "assets/art/none.png"}};
  mats.addAsset("assets/mats/ui.mat", AssetKind::Material, writeMaterialFile(d));
  AssetBundle* a = AssetBundle::LoadFromFile(write(art, "art"));
  AssetBundle* m = AssetBundle::LoadFromFile(write(mats, "mats"));
  ASSERT_TRUE(a && m);
  auto* mat = m->LoadAsset<Material>("ui");
  ASSERT_NE(mat, nullptr);
  // The same object must come from the art bundle itself, so the texture was resolved through that
  // bundle's own loaded assets.
  EXPECT_EQ(mat->mainTexture(), a->LoadAsset("bg"));
  EXPECT_EQ(mat->GetTexture("_Mask"), nullptr);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("assets/art/none.png"), std::string::npos);
}

TEST_F(BundleTest, WriterRefusesBadInputAndReplacesFilesWhole) {
  BundleWriter w("x");
  w.addAsset("assets/A.txt", AssetKind::Text, std::string_view("1"));
  // Differs from the first path only in case, and paths are stored in lower case, so this is a
  // duplicate.
  EXPECT_THROW(w.addAsset("ASSETS/a.TXT", AssetKind::Text, std::string_view("2")), std::invalid_argument);
  EXPECT_THROW(w.addAsset("", AssetKind::Text, std::string_view("2")), std::invalid_argument);
  EXPECT_THROW(w.addAsset("assets/b.txt", "", std::string_view("2")), std::invalid_argument);
  EXPECT_THROW(
      w.addAsset("assets/c.png", AssetKind::Texture, std::string_view("2"), {{"s", {0, 0, 0, 1}, {}, {}, 1}}),
      std::invalid_argument);
  EXPECT_THROW(w.addAsset(std::string(70000, 'a'), AssetKind::Text, std::string_view("2")),
               std::invalid_argument);
  EXPECT_THROW(BundleWriter(""), std::invalid_argument);
  // Writing is repeatable: equal contents give equal bytes. The refused additions above have left
  // the writer usable.
  EXPECT_EQ(w.toBytes(), w.toBytes());

  std::string path = file("sub/dir/x");
  test::writeBytes(path + "-placeholder", {});
  // The folders sub and dir do not exist yet, so writeFile has to create them.
  ASSERT_TRUE(w.writeFile(path));
  ASSERT_TRUE(w.writeFile(path));  // over the old file
  EXPECT_EQ(test::readBytes(path), w.toBytes());
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "sub" / "dir")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left behind

  std::string error;
  test::writeBytes(file("plain"), {1});
  // "plain" is a regular file, so it cannot serve as a folder and the write must fail with a
  // message instead of throwing.
  EXPECT_FALSE(w.writeFile(file("plain") + "/x", &error));
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The rest of the message is left open because its wording depends on the system.
  EXPECT_EQ(error.rfind("Failed to write bundle '" + file("plain") + "/x': ", 0), 0u) << error;
}

}  // namespace
}  // namespace korva
