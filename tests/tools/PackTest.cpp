/*
 * Packs a small project and checks the bundles, catalogue, manifest and progress lines that come
 * out, what a repack rebuilds or removes, how mistakes are reported, and what is left after a full
 * disk or a kill. The tests start from the project makeProject() writes, change some of its files
 * and call pack(), then look at the output folder, at packLines or at the thrown PackError. Tests
 * that compare repacks clear packLines beforehand, so the lines they read belong to the latest
 * pack. Before bundles are opened directly, resetEngine() is called. The kill test runs the korva
 * program as a child process, since the process doing the packing has to die.
 */
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "engine/assets/Sprite.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleReader.h"
#include "tests/host/assets/AssetGame.h"
#include "tests/support/Process.h"

namespace korva::test {
namespace {

// Returns the bytes unchanged, and an empty string when the file cannot be opened. The font check
// and the wait for the child's log both rely on that empty result.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Adds a standard project to GameTest: two scripts, a picture cut into two sprites, and a prefab
// in another folder that uses one sprite and one script.
class PackTest : public GameTest {
 protected:
  // A prefab showing a sprite of the atlas and running a script module.
  static std::string loginView(const std::string& module, const std::string& sprite) {
    return R"({"name": "LoginView",
  "components": [
    {"type": "SpriteRenderer", "fields": {"sprite": "assets/ui/atlas/common.png#)" + sprite + R"("}},
    {"type": "CLuaTableBehaviour", "fields": {"m_strLuaPathFileName": ")" + module + R"("}}]})";
  }
  PackTest() { makeProject(); }
  // Writes files but deletes none. A test that wants a clean project has to remove the old folder
  // first, as ErrorsNameTheFile does before each case.
  void makeProject() {
    // The two scripts cover both kinds of catalogue key: a module under Update is filed below
    // encodelua/lua, while Common/Util goes below encodelua/tolua.
    script("Update/LuaGame", "LuaGame = {}");
    script("Common/Util", "return {}");
    write(project / "assets/ui/atlas/common.png", pngOf(64, 32));
    // Splits the 64x32 picture into two squares: icon_gold covers x 0 to 31 and icon_gem x 32 to
    // 63. The pivot given for icon_gem is read back from the packed bundle later.
    write(project / "assets/ui/atlas/common.png.sprites.json",
          R"({"sprites": [{"name": "icon_gold", "rect": [0, 0, 32, 32]},
                          {"name": "icon_gem", "rect": [32, 0, 32, 32], "pivot": [0, 1]}]})");
    // The prefab lies in ui/login and its sprite in ui/atlas, which is what creates a dependency
    // between two bundles.
    write(project / "assets/ui/login/loginview.prefab", loginView("Common/Util", "icon_gem"));
    write(project / "assets/ui/login/readme.txt", "hello");
  }
};

// Checks the output twice: the catalogue as text, then the manifest and the atlas as the engine
// loads them.
TEST_F(PackTest, WritesBundlesManifestAndCatalogue) {
  pack();
  std::string catalogue = readAll(packed / "AssetRelateData.txt");
  // A catalogue line lists the asset paths of a bundle, joined by commas, then '|' and the bundle
  // name. The closing line break in the expected text makes sure the name ends there.
  EXPECT_NE(catalogue.find("assets/ui/login/loginview.prefab,assets/ui/login/readme.txt|ui/login\n"),
            std::string::npos)
      << catalogue;
  EXPECT_NE(catalogue.find("assets/encodelua/lua/update/luagame.lua.bytes"), std::string::npos);
  EXPECT_NE(catalogue.find("assets/encodelua/tolua/common/util.lua.bytes"), std::string::npos)
      << "a script named without Update or Game is keyed where the script reader looks for it";
  // makeProject() writes no such module, so this one has to be supplied by the pack itself.
  EXPECT_NE(catalogue.find("assets/encodelua/tolua/korva/korvabase.lua.bytes"), std::string::npos);

  resetEngine();
  // The manifest is an asset inside the bundle file named StreamingAssets, so that bundle is
  // opened before the dependencies can be asked for.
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
  // The sprites come back in the order of the sprite list, which puts icon_gem at index 1. Its
  // pivot (0, 1) is the one written in the JSON.
  EXPECT_EQ(sprites[1]->name(), "icon_gem");
  EXPECT_EQ(static_cast<Sprite*>(sprites[1])->pivot(), Vector2(0, 1));
}

TEST_F(PackTest, UnchangedBundlesAreNotRewritten) {
  pack();
  // Taken after the first pack and compared after two more, so it shows that the atlas file was
  // left alone both times.
  auto stamp = fs::last_write_time(packed / "ui/atlas");
  packLines.clear();
  pack();
  // The last line of a pack is its summary, which carries the counts.
  EXPECT_NE(packLines.back().find("0 written"), std::string::npos) << packLines.back();
  write(project / "assets/ui/login/readme.txt", "changed");
  packLines.clear();
  pack();
  EXPECT_NE(packLines.back().find("1 written"), std::string::npos) << packLines.back();
  EXPECT_EQ(fs::last_write_time(packed / "ui/atlas"), stamp);
}

// Tells three outcomes apart: "up to date" means the bundle was not built, "unchanged" that it was
// built and gave the same bytes, and "written" that its file was replaced.
TEST_F(PackTest, ARepackBuildsOnlyTheBundlesWhoseInputsChangedOrWhoseFileWasTouched) {
  // Progress lines look like "[2/5] ui/atlas: ...". Searching with the bracket before and the
  // colon after the name keeps one bundle from matching another whose name contains it.
  auto lineOf = [&](const std::string& bundle) {
    for (const std::string& l : packLines)
      if (l.find("] " + bundle + ": ") != std::string::npos) return l;
    return std::string("(no line for ") + bundle + ")";
  };
  auto ends = [](const std::string& line, std::string_view word) { return line.ends_with(word); };
  pack();
  packLines.clear();
  pack();
  for (const char* b : {"scripts", "ui/atlas", "ui/login"}) EXPECT_TRUE(ends(lineOf(b), ", up to date")) << lineOf(b);
  // The same bytes written again: the file changed on disk, so its bundle is built (and found unchanged).
  write(project / "assets/ui/login/readme.txt", "hello");
  packLines.clear();
  pack();
  EXPECT_TRUE(ends(lineOf("ui/login"), ", unchanged")) << lineOf("ui/login");
  EXPECT_TRUE(ends(lineOf("ui/atlas"), ", up to date")) << lineOf("ui/atlas");
  // A sprite list edited: its picture's bundle is built again.
  write(project / "assets/ui/atlas/common.png.sprites.json",
        R"({"sprites": [{"name": "icon_gem", "rect": [0, 0, 16, 16]}]})");
  packLines.clear();
  pack();
  EXPECT_TRUE(ends(lineOf("ui/atlas"), ", written")) << lineOf("ui/atlas");
  // A damaged output file is noticed and replaced, and a cache that cannot be read is ignored.
  std::string atlas = readAll(packed / "ui/atlas");
  // Flipping one bit of the last byte leaves the file size as it was, so the damage cannot be
  // noticed from the size alone.
  atlas.back() ^= 1;
  write(packed / "ui/atlas", atlas);
  write(packed / ".korva-pack-cache", "not a cache");
  packLines.clear();
  pack();
  EXPECT_TRUE(ends(lineOf("ui/atlas"), ", written")) << lineOf("ui/atlas");
  // With the cache unreadable, ui/login has to be built again even though its inputs did not
  // change. The result equals the file on disk, hence "unchanged" and not "up to date".
  EXPECT_TRUE(ends(lineOf("ui/login"), ", unchanged")) << lineOf("ui/login");
  resetEngine();
  // Opening the bundle shows that the damaged file was really replaced: a flipped byte would make
  // the load return null.
  EXPECT_NE(AssetBundle::LoadFromFile((packed / "ui/atlas").string()), nullptr);
}

TEST_F(PackTest, ABundleNoLongerProducedIsRemovedAndNothingElse) {
  // The file lies one folder deeper than the bundle it ends up in: it belongs to ui/old, so
  // deleting that folder leaves the bundle without contents.
  write(project / "assets/ui/old/deep/gone.txt", "soon gone");
  pack();
  ASSERT_TRUE(fs::exists(packed / "ui/old"));
  // A file the pack did not make. Cleaning up must be limited to bundles of an earlier pack, or
  // users would lose their own files in the output folder.
  write(packed / "notes.txt", "the team's own file");
  fs::remove_all(project / "assets/ui/old");
  packLines.clear();
  pack();
  EXPECT_FALSE(fs::exists(packed / "ui/old"));
  EXPECT_TRUE(fs::exists(packed / "ui/login"));
  EXPECT_TRUE(fs::exists(packed / "notes.txt"));
  EXPECT_NE(std::find(packLines.begin(), packLines.end(), "removed ui/old (no longer produced)"), packLines.end());
  EXPECT_NE(packLines.back().find("1 removed"), std::string::npos) << packLines.back();
}

TEST_F(PackTest, FilesAcrossTheCopyBufferKeepEveryByteInOrder) {
  // Bundles are streamed through a 1 MB buffer: files larger than it, one that ends exactly at its edge
  // and small ones between them must come back byte for byte.
  std::vector<std::pair<std::string, std::string>> files;
  // The fixed seed makes the bytes the same in each run, so a failure can be repeated.
  uint32_t x = 1;
  // The sizes are 5, 2,621,447, 1,048,336, 3 and 1,048,576 bytes, so one file spans the 1 MB
  // buffer more than twice and the tiny ones land between large neighbours.
  for (size_t size : {size_t(5), size_t(2621440 + 7), size_t(1 << 20) - 40 - 200, size_t(3), size_t(1 << 20)}) {
    std::string bytes(size, '\0');
    // A linear congruential generator whose 32-bit product wraps. The top byte is taken because
    // the low bits of such a generator repeat quickly. From seed 1 the first value is 1103527590,
    // which gives the byte 65.
    for (char& c : bytes) c = char((x = x * 1103515245u + 12345u) >> 24);
    // The file's number goes into its name, f0 to f4, so the paths stay distinct and sort in the
    // order the sizes are listed.
    files.emplace_back("assets/big/f" + std::to_string(files.size()) + ".bin", bytes);
    write(project / files.back().first, bytes);
  }
  pack();
  std::string error;
  auto contents = BundleContents::open(openFileSource((packed / "big").string(), error), error);
  ASSERT_NE(contents, nullptr) << error;
  for (const auto& [path, bytes] : files) {
    int index = contents->findPath(path);
    ASSERT_GE(index, 0) << path;
    std::vector<uint8_t> read;
    ASSERT_TRUE(contents->readData(index, read, error)) << error;
    // The form with four iterators also compares the lengths, so a short read fails. The cast is
    // needed where char is signed: the byte 0x80 would be -128 on one side and 128 on the other.
    EXPECT_TRUE(std::equal(read.begin(), read.end(), bytes.begin(), bytes.end(),
                           [](uint8_t a, char b) { return a == uint8_t(b); }))
        << path << ": " << read.size() << " bytes read of " << bytes.size();
  }
}

TEST_F(PackTest, ALinkedAssetsFolderIsReadButLinksToFoldersInsideItAreNot) {
  // assets/ is a link to a shared folder; inside it a link to a file counts, a link to a folder does not
  // (it would list the same files again, or forever).
  fs::path shared = root / "shared";
  write(shared / "ui/atlas/common.png", pngOf(64, 32));
  write(shared / "ui/atlas/common.png.sprites.json", R"({"sprites": [{"name": "icon_gem", "rect": [0, 0, 8, 8]}]})");
  write(shared / "ui/login/loginview.prefab", loginView("Common/Util", "icon_gem"));
  write(root / "elsewhere.txt", "linked file");
  fs::create_symlink(root / "elsewhere.txt", shared / "ui/login/linked.txt");
  // The link points back at a folder above itself, so following it would go round in a circle.
  fs::create_directory_symlink(shared / "ui", shared / "ui/login/again");
  // The real folder has to go first, because a link cannot be created under a name that is taken.
  fs::remove_all(project / "assets");
  fs::create_directory_symlink(shared, project / "assets");
  pack();
  std::string catalogue = readAll(packed / "AssetRelateData.txt");
  // linked.txt is listed under the link's own path, not that of its target, and sorts before
  // loginview.prefab.
  EXPECT_NE(catalogue.find("assets/ui/login/linked.txt,assets/ui/login/loginview.prefab|ui/login\n"), std::string::npos)
      << catalogue;
  EXPECT_EQ(catalogue.find("again"), std::string::npos) << catalogue;
}

TEST_F(PackTest, ErrorsNameTheFile) {
  struct Case {
    const char* name;
    // Receives the fixture so that it can change the freshly made project before it is packed.
    std::function<void(PackTest&)> damage;
    // Part of the message. Where it ends in a line break, the message has to stop there, which
    // proves that no "did you mean" hint follows.
    std::string expected;
  };
  // Two cases rest on how paths are used. A file directly in assets/ui would need a bundle file
  // named ui, where the folder holding ui/atlas has to be. ReadMe.txt and readme.txt differ in
  // case alone, and catalogue keys are lower case, so the two collide.
  const Case cases[] = {
      {"bad sprite list",
       [](PackTest& t) { write(t.project / "assets/ui/atlas/common.png.sprites.json", "{"); },
       "common.png.sprites.json"},
      {"sprite outside the picture",
       [](PackTest& t) {
         // The second sprite is 65 wide in a picture 64 wide, one pixel too many. The first is
         // valid and keeps the prefab's icon_gem, so nothing else is wrong.
         write(t.project / "assets/ui/atlas/common.png.sprites.json",
               R"({"sprites": [{"name": "icon_gem", "rect": [0, 0, 8, 8]}, {"name": "big", "rect": [0, 0, 65, 32]}]})");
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
      {"prefab running a script module the scripts lack",
       [](PackTest& t) { write(t.project / "assets/ui/login/loginview.prefab", loginView("Common/Utl", "icon_gem")); },
       "loginview.prefab': line 4: object 'LoginView', component 'CLuaTableBehaviour' runs the script module "
       "'Common/Utl', which the scripts bundle 'scripts' lacks (did you mean Common/Util?)"},
      {"prefab naming a game module in the wrong case (its catalogue key differs)",
       [](PackTest& t) { write(t.project / "assets/ui/login/loginview.prefab", loginView("update/luagame", "icon_gem")); },
       "'update/luagame', which the scripts bundle 'scripts' lacks (did you mean Update/LuaGame?)"},
      {"prefab naming a module far from any",
       [](PackTest& t) { write(t.project / "assets/ui/login/loginview.prefab", loginView("Zzz/Qqqq", "icon_gem")); },
       "'Zzz/Qqqq', which the scripts bundle 'scripts' lacks\n"},
      {"prefab naming a sprite the atlas lacks",
       [](PackTest& t) { write(t.project / "assets/ui/login/loginview.prefab", loginView("Common/Util", "icon_gen")); },
       "loginview.prefab': line 3: object 'LoginView', component 'SpriteRenderer', field 'sprite' names the sprite "
       "'icon_gen' of 'assets/ui/atlas/common.png', which has no sprite of that name (did you mean icon_gem?)"},
      {"prefab naming a sprite of a picture without a sprite list",
       [](PackTest& t) {
         // The picture exists but has no .sprites.json beside it, so asking for a named sprite of
         // it must fail, and there is no name to suggest.
         write(t.project / "assets/ui/login/loginview.png", pngOf(8, 8));
         write(t.project / "assets/ui/login/loginview.prefab",
               R"({"name": "V", "components": [{"type": "SpriteRenderer",
                   "fields": {"sprite": "assets/ui/login/loginview.png#login"}}]})");
       },
       "names the sprite 'login' of 'assets/ui/login/loginview.png', which has no sprite of that name\n"},
      {"bad description", [](PackTest& t) { write(t.project / "korva.json", "nope"); }, "korva.json"},
      {"a bundle named like another's folder",
       [](PackTest& t) { write(t.project / "assets/ui/loose.txt", "x"); },
       "would be a file where bundle 'ui/atlas'"},
      {"a picture that does not decode",
       [](PackTest& t) { write(t.project / "assets/ui/login/broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut"); },
       "broken.png': not a PNG or JPEG picture"},
      {"a picture with a flipped byte",
       [](PackTest& t) {
         std::string png = pngOf(8, 8);
         // Index 43: 8 signature bytes, 25 for the IHDR chunk (length 4, type 4, data 13, CRC 4),
         // 8 for the length and type of the IDAT chunk, then 2 bytes into its data. The stored CRC
         // stays as it was and no longer matches.
         png[8 + 25 + 8 + 2] ^= 1;  // in the pixel data, past the IHDR chunk
         write(t.project / "assets/ui/login/flipped.png", png);
       },
       "flipped.png': the picture is damaged (the CRC of its IDAT chunk does not match)"},
      {"a sound that does not decode", [](PackTest& t) { write(t.project / "assets/ui/login/broken.wav", "RIFF"); },
       "broken.wav': not a WAV file"},
      {"a font that does not load", [](PackTest& t) { write(t.project / "assets/ui/login/broken.ttf", "font?"); },
       "broken.ttf': the font file is too short"},
      {"two files with one asset path",
       [](PackTest& t) { write(t.project / "assets/UI/Login/ReadMe.txt", "again"); }, "is also used by"},
  };
  for (const Case& c : cases) {
    // Clears what the case before left behind; makeProject() alone would keep any extra files it
    // had added.
    fs::remove_all(project);
    makeProject();
    c.damage(*this);
    try {
      pack();
      // Not fatal, so the remaining cases still run when one of them packs by mistake.
      ADD_FAILURE() << c.name << ": packed without an error";
    } catch (const tools::PackError& e) {
      // A trailing "\n" in the expected text stands for the end of the message.
      EXPECT_NE((std::string(e.what()) + "\n").find(c.expected), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

// Writes one faulty korva.json after another over an otherwise good project. The message has to
// begin with the path of the file and then name the key and what is wrong with it.
TEST_F(PackTest, KorvaJsonMistakesAreErrorsNamingTheKey) {
  struct Case {
    const char* json;
    std::string expected;
  } cases[] = {
      // Names that would write outside the output folder, or name a file of the packed game.
      {R"({"pack": {"bundles": [{"name": "../../korva-escaped", "include": ["assets/**"]}]}})",
       R"("pack.bundles[0].name" is not a usable bundle name ('../../korva-escaped'): the name has a '..' segment)"},
      {R"({"pack": {"bundles": [{"name": "/tmp/x", "include": ["assets/**"]}]}})", "the name is absolute"},
      {R"({"pack": {"bundles": [{"name": "a\\b", "include": ["assets/**"]}]}})", "contains a backslash"},
      {R"({"pack": {"bundles": [{"name": "a\u0000b", "include": ["assets/**"]}]}})", "('a\\x00b'): the name contains a NUL byte"},
      {R"({"pack": {"bundles": [{"name": "ui//x", "include": ["assets/**"]}]}})", "has an empty segment"},
      {R"({"pack": {"bundles": [{"name": "korva.json", "include": ["assets/**"]}]}})", "reserved"},
      {R"({"pack": {"scriptBundle": "../scripts"}})", R"("pack.scriptBundle" is not a usable bundle name)"},
      {R"({"pack": {"scriptBundle": "StreamingAssets"}})", "reserved for a file of the packed game"},
      {R"({"pack": {"scripts": "../elsewhere"}})", R"("pack.scripts" must be a folder inside the project)"},
      // Wrong shapes and types.
      {"[1, 2]", "\"(the whole file)\" must be an object"},
      {R"({"settings": [1]})", R"("settings" must be an object, not an array)"},
      {R"({"pack": 3})", R"("pack" must be an object, not the integer 3)"},
      {R"({"pack": {"scripts": 5}})", R"("pack.scripts" must be a string, not the integer 5)"},
      {R"({"pack": {"folderDepth": "2"}})", R"("pack.folderDepth" must be an integer, not a string)"},
      {R"({"pack": {"folderDepth": 1.5}})", R"("pack.folderDepth" must be an integer, not the number 1.5)"},
      {R"({"pack": {"folderDepth": 0}})", R"("pack.folderDepth" must be between 1 and 64, not 0)"},
      {R"({"pack": {"bundles": {"name": "x"}}})", R"("pack.bundles" must be an array, not an object)"},
      {R"({"pack": {"bundles": ["x"]}})", R"("pack.bundles[0]" must be an object, not a string)"},
      {R"({"pack": {"bundles": [{"include": []}]}})", R"("pack.bundles[0].name" is missing)"},
      {R"({"pack": {"bundles": [{"name": 7, "include": []}]}})",
       R"("pack.bundles[0].name" must be a string, not the integer 7)"},
      {R"({"pack": {"bundles": [{"name": "x"}]}})", R"("pack.bundles[0].include" is missing)"},
      {R"({"pack": {"bundles": [{"name": "x", "include": "assets/**"}]}})",
       R"("pack.bundles[0].include" must be an array, not a string)"},
      {R"({"pack": {"bundles": [{"name": "x", "include": ["a", null]}]}})",
       R"("pack.bundles[0].include[1]" must be a string, not null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Replaces the file of the case before, so the project itself does not need to be rebuilt.
    write(project / "korva.json", c.json);
    try {
      pack();
      ADD_FAILURE() << "packed without an error";
    } catch (const tools::PackError& e) {
      // rfind with start position 0 can match at the very beginning and nowhere else, so a result
      // of 0 means the message starts with this text.
      EXPECT_EQ(std::string(e.what()).rfind("Failed to read '" + (project / "korva.json").string() + "': ", 0), 0u)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  // Nothing was written, inside the output folder or beside it.
  EXPECT_FALSE(fs::exists(packed));
  // The name ../../korva-escaped climbs two levels, so both the test's root and its parent are
  // searched for a stray file.
  EXPECT_FALSE(fs::exists(root / "korva-escaped"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "korva-escaped"));
}

TEST_F(PackTest, ATrailingDoubleStarTakesEverythingBelow) {
  write(project / "korva.json", R"({"pack": {"bundles": [{"name": "ui/all", "include": ["assets/ui/**"]}]}})");
  write(project / "assets/ui/a/b/c/deep.txt", "deep");
  write(project / "assets/other.txt", "not below");
  pack();
  std::string catalogue = readAll(packed / "AssetRelateData.txt");
  // One glob gathers files at several depths. The sprite list of common.png is not listed: it
  // belongs to its picture and is no asset of its own.
  EXPECT_NE(catalogue.find("assets/ui/a/b/c/deep.txt,assets/ui/atlas/common.png,assets/ui/login/loginview.prefab,"
                           "assets/ui/login/readme.txt|ui/all\n"),
            std::string::npos)
      << catalogue;
  // No glob takes this file and it lies directly in assets, so it ends up in the bundle main.
  EXPECT_NE(catalogue.find("assets/other.txt|main\n"), std::string::npos) << catalogue;
}

// A flipped byte in the stored file of any kind of asset: its bundle no longer opens, and the error
// names the bundle file.
TEST_F(PackTest, AFlippedPayloadByteOfAnyAssetKindIsFoundWhenItsBundleOpens) {
  write(project / "assets/kinds/tone.ogg", readAll(KORVA_SOURCE_DIR "/tests/engine/bundle/fixtures/tone.ogg"));
  write(project / "assets/kinds/plain.mat", R"({"shader": "Sprites/Default"})");
  // A real font when the system has one (fonts are checked at pack time).
  const std::string font = readAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // readAll gives an empty string when the system lacks this font. The file is then left out, and
  // the loop below skips its case.
  if (!font.empty()) write(project / "assets/kinds/face.ttf", font);
  pack();
  struct Case {
    const char* bundle;
    const char* asset;
  } cases[] = {
      {"ui/atlas", "assets/ui/atlas/common.png"},       {"kinds", "assets/kinds/tone.ogg"},
      {"kinds", "assets/kinds/plain.mat"},              {"kinds", "assets/kinds/face.ttf"},
      {"ui/login", "assets/ui/login/loginview.prefab"}, {"ui/login", "assets/ui/login/readme.txt"},
      {"scripts", "assets/encodelua/lua/update/luagame.lua.bytes"},
  };
  std::vector<std::string> errors;
  // Collects just the messages of level Error, so warnings and plain log lines do not disturb the
  // count checked below.
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error) errors.push_back(m);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset);
    if (font.empty() && std::string_view(c.asset).ends_with(".ttf")) continue;
    fs::path file = packed / c.bundle;
    // Kept so that the file can be put back at the end of the case. Several cases share a bundle,
    // and damage left over would make the next one fail for the wrong reason.
    std::string good = readAll(file);
    std::string error;
    auto source = openFileSource(file.string(), error);
    ASSERT_TRUE(source) << error;
    BundleTable table = readBundleTable(*source);
    // Closes the bundle file before the test writes over it. The table read from it stays usable.
    source.reset();
    auto entry = std::find_if(table.assets.begin(), table.assets.end(),
                              [&](const AssetEntry& e) { return e.path == c.asset; });
    ASSERT_NE(entry, table.assets.end());
    // An asset without bytes has nothing to flip: the position computed below would then lie
    // outside it.
    ASSERT_GT(entry->size, 0u);
    std::string bad = good;
    // The table stores offsets relative to the start of the data, so dataOffset is added. Half the
    // size aims at the middle of the asset: for a size of 5 that is its third byte.
    bad[table.dataOffset + entry->offset + entry->size / 2] ^= 0x01;
    write(file, bad);
    resetEngine();
    // Cleared after resetEngine() and right before the load, so what is collected comes from
    // opening the bundle.
    errors.clear();
    EXPECT_EQ(AssetBundle::LoadFromFile(file.string()), nullptr);
    // Fatal on purpose, because the next check reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Failed to open bundle '" + file.string() +
                             "': the checksum does not match the contents: the file is damaged");
    write(file, good);
  }
  Log::unsubscribe(id);
}

// Mounts a small tmpfs for the test when the system allows it (root with mount rights).
class FullDisk {
 public:
  // A refused mount is recorded, not thrown. The folder then exists but lies on the ordinary disk,
  // so a test has to ask mounted() before it counts on the size limit.
  explicit FullDisk(const fs::path& dir, const char* size) : m_dir(dir) {
    fs::create_directories(dir);
    m_mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    // errno is read straight after the failed mount, before another call can change it.
    if (!m_mounted) m_why = std::strerror(errno);
  }
  ~FullDisk() {
    // MNT_DETACH takes the mount out of the folder tree at once, even if a file on it is still
    // open, so the folder can be deleted afterwards.
    if (m_mounted) ::umount2(m_dir.c_str(), MNT_DETACH);
  }
  bool mounted() const { return m_mounted; }
  const std::string& why() const { return m_why; }

 private:
  fs::path m_dir;
  bool m_mounted = false;
  std::string m_why;
};

TEST_F(PackTest, AFullDiskFailsThePackAndLeavesThePreviousGameWhole) {
  // As a local object it is unmounted when the test body ends, before the fixture is destroyed.
  // Its size is 1 MB: enough for the small first game, too little for the second.
  FullDisk disk(root / "disk", "1m");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.why() << "); needs mount rights";
  fs::path out = root / "disk" / "game";
  script("Update/LuaGame", "LuaGame = {}\nfunction LuaGame.Start() Debug.Log('first pack started') end\n");
  pack(out);
  // The catalogue and settings of the first pack, kept to prove after the failure that neither was
  // touched.
  const std::string catalogue = readAll(out / "AssetRelateData.txt");
  const std::string settings = readAll(out / "korva.json");
  // A second pack that cannot fit: a 2 MB picture of noise does not compress.
  std::string noise(2 << 20, '\0');
  uint32_t x = 12345;
  // Makes 2,097,152 bytes, twice what the disk can hold, with the same generator as the copy
  // buffer test.
  for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);
  write(project / "assets/big/noise.bin", noise);
  // The script changes too, so the second pack has more than the new bundle to write.
  script("Update/LuaGame", "LuaGame = {}\nfunction LuaGame.Start() Debug.Log('second pack started') end\n");
  try {
    pack(out);
    ADD_FAILURE() << "a pack onto a full disk reported success";
  } catch (const tools::PackError& e) {
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    // The message must name the bundle that did not fit, here big, and not just give the system's
    // reason.
    EXPECT_NE(std::string(e.what()).find("Failed to write '" + (out / "big").string() + "'"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(readAll(out / "AssetRelateData.txt"), catalogue);
  EXPECT_EQ(readAll(out / "korva.json"), settings);
  // A failed write must clean up after itself: no temporary file may remain, and no file may be
  // left empty.
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
    if (entry.is_regular_file()) {
      EXPECT_GT(entry.file_size(), 0u) << entry.path();
    }
  }
  // The game packed first still boots from what is there.
  packed = out;
  boot();
  frames(3);
  // Matches the start message of the first script as well as the second: the scripts bundle may or
  // may not have been replaced before the disk was full, and either has to boot.
  EXPECT_TRUE(logged("started")) << allLogs();
  EXPECT_FALSE(logged("error:")) << allLogs();
}

// `korva pack` killed with SIGKILL in the middle of a repack: the folder still boots a whole game.
TEST_F(PackTest, APackKilledMidwayLeavesALoadableGame) {
  script("Update/LuaGame", "LuaGame = {}\nfunction LuaGame.Start() Debug.Log('game started') end\n");
  pack();
  // The repack changes every bundle and writes many, so the kill lands while files are being written.
  script("Update/LuaGame", "LuaGame = {}\nfunction LuaGame.Start() Debug.Log('game started again') end\n");
  // Each numbered folder becomes a bundle of its own, so 300 more files have to be written. The
  // letter goes round after 26: folder 27 is filled with 'b'.
  for (int i = 0; i < 300; ++i)
    write(project / "assets/many" / std::to_string(i) / "x.txt", std::string(2000, char('a' + i % 26)));
  const fs::path log = root / "pack.log";
  ChildProcess child({KORVA_BINARY_DIR "/korva", "pack", project.string(), packed.string()}, log.string());
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits until the log shows the third bundle, which proves the pack is under way. The wait also
  // ends if the child exits or the 60 seconds run out, so the test cannot hang here.
  while (child.running() && readAll(log).find("[3/") == std::string::npos && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  child.kill();  // SIGKILL, unless the pack has already ended
  for (const auto& entry : fs::recursive_directory_iterator(packed)) {
    // A killed process cannot remove its temporary files, so those may remain here, unlike after a
    // full disk. Files under their final names must not be empty.
    if (entry.is_regular_file() && entry.path().string().find(".tmp") == std::string::npos) {
      EXPECT_GT(entry.file_size(), 0u) << entry.path();
    }
  }
  boot();
  frames(3);
  // 'game started' is also the beginning of 'game started again', so the old and the new script
  // both pass. What counts is that one whole game boots.
  EXPECT_TRUE(logged("game started")) << readAll(log) << allLogs();
  EXPECT_FALSE(logged("error:")) << readAll(log) << allLogs();
}

}  // namespace
}  // namespace korva::test
