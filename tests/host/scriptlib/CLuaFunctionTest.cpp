#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "host/scriptlib/CLuaFunction.h"
#include "host/scriptlib/GameActivity.h"
#include "host/scriptlib/LuaXml.h"
#include "tests/host/scriptlib/TempDir.h"

namespace korva::host {
namespace {

using test::listTree;
using test::readFile;
using test::TempDir;
using test::writeFile;
using F = CLuaFunction;

// Takes a view so that embedded zero bytes survive when the caller gives a length, as with
// std::string("\0\1\2", 3); a bare literal would end at its first zero.
Bytes bytes(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// Expects fn to throw a runtime_error whose message starts with prefix.
template <class Fn>
void expectError(Fn fn, std::string_view prefix) {
  // Exceptions not derived from runtime_error pass through and end the calling test, which gtest
  // by default reports as a failure.
  try {
    fn();
    ADD_FAILURE() << "no error, expected " << prefix;
  } catch (const std::runtime_error& e) {
    // substr shortens the length to what is there, so a message shorter than the prefix compares
    // unequal instead of throwing.
    EXPECT_EQ(std::string_view(e.what()).substr(0, prefix.size()), prefix) << e.what();
  }
}

// Eight digits fill all 32 bits, so values from 80000000 upward come back negative and FFFFFFFF is
// -1. Leading zeros do not count toward that limit (000000000a is 10), but 100000000 needs a 33rd
// bit and raises.
TEST(CLuaFunctionText, HexadecimalParsing) {
  struct Case {
    const char* text;
    std::int32_t value;
  } good[] = {{"ff", 255},           {"FF", 255},  {"FFFFFFFF", -1},  {"7fffffff", INT_MAX},
              {"80000000", INT_MIN}, {"0x10", 16}, {"000000000a", 10}};
  for (const Case& c : good) EXPECT_EQ(F::ConvertStrToInt10(c.text), c.value) << c.text;
  // A minus sign and a leading blank, which strtol would accept, are refused here, as is a 0x with
  // no digits after it.
  for (const char* bad : {"", "0x", "g", "-1", " 1", "1 ", "100000000", "12z"})
    expectError([&] { F::ConvertStrToInt10(bad); }, "Failed to parse hexadecimal number '");
}

TEST(CLuaFunctionText, UnicodeEscapesRoundTrip) {
  // Each UTF-16 unit is written as a bare u and four lowercase hex digits, with no backslash.
  EXPECT_EQ(F::StringToUnicode("AB"), "u0041u0042");
  EXPECT_EQ(F::StringToUnicode("\xE4\xB8\xAD"), "u4e2d");
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give d83d and its lower ten, 0x200,
  // give de00.
  EXPECT_EQ(F::StringToUnicode("\xF0\x9F\x98\x80"), "ud83dude00");  // outside the basic plane: two units
  // The last text holds a u, a backslash, a quote and a line break. Since plain characters are
  // encoded too, none of them can be mistaken for escape syntax on the way back.
  for (const char* text : {"", "AB", "h\xC3\xA9llo \xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80!", "u\\\"\n"})
    EXPECT_EQ(F::UnicodeToString(F::StringToUnicode(text)), text);

  // Text before the first u is dropped, codes may have fewer than four digits, blanks around the
  // digits are tolerated, and upper-case digits work: 41, 42 and 4E2D give the three characters.
  EXPECT_EQ(F::UnicodeToString("ignored u41u 42 \tu4E2D"), "AB\xE4\xB8\xAD");
  EXPECT_EQ(F::UnicodeToString("u10041"), "A");  // the low 16 bits
  EXPECT_EQ(F::UnicodeToString("no escapes"), "");
  // Two u in a row or a u at the end leave an empty code, zz is not hexadecimal, and nine digits
  // do not fit in 32 bits.
  for (const char* bad : {"uu0041", "u", "u00zz", "u123456789"})
    expectError([&] { F::UnicodeToString(bad); }, "Failed to parse character code '");
}

TEST(CLuaFunctionText, SplitBytesAndNumbers) {
  using V = std::vector<std::string>;
  // Empty pieces at the start, middle and end are kept, so the number of pieces is the number of
  // separators plus one. An empty separator does not split at all.
  EXPECT_EQ(F::GetSplitResult("a,,b", ","), (V{"a", "", "b"}));
  EXPECT_EQ(F::GetSplitResult("--a--b--", "--"), (V{"", "a", "b", ""}));
  EXPECT_EQ(F::GetSplitResult("", ","), (V{""}));
  EXPECT_EQ(F::GetSplitResult("abc", ""), (V{"abc"}));

  EXPECT_EQ(F::ConvertBytesToString(bytes("ok \xE4\xB8\xAD")), "ok \xE4\xB8\xAD");
  // The lone byte FF becomes one U+FFFD (EF BF BD), and the unfinished sequence E4 B8 also becomes
  // one, not one per byte. The literal is broken after \xFF because the b would otherwise be read
  // as another hex digit.
  EXPECT_EQ(F::ConvertBytesToString(bytes("a\xFF"
                                          "b\xE4\xB8")),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(F::CreateByteArr(3), (Bytes{0, 0, 0}));
  EXPECT_THROW(F::CreateByteArr(-1), std::runtime_error);
  EXPECT_TRUE(F::floatIsNaN(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(F::floatIsNaN(std::numeric_limits<float>::infinity()));
}

TEST(CLuaFunctionText, XmlFunctionsConvertThroughLuaXml) {
  // Answers just for the name with .xml on it, which proves that LoadXml appends the extension. A
  // nullopt from the reader comes out as empty text, not as an error.
  LuaXml::SetAssetTextReader([](const std::string& path) -> std::optional<std::string> {
    if (path == "cfg/a.xml") return std::string("<a/>");
    return std::nullopt;
  });
  EXPECT_EQ(F::LoadXml("cfg/a"), LuaXml::LoadXmlForText("<a/>"));
  EXPECT_EQ(F::LoadXml("cfg/b"), "");
  // The reader is static state of LuaXml, so without this it would go on answering in later tests
  // of the same process.
  LuaXml::SetAssetTextReader({});
  EXPECT_EQ(F::LoadXmlForText("<a/>"), LuaXml::LoadXmlForText("<a/>"));
  expectError([] { F::LoadXmlForText("<a>"); }, "Failed to parse XML: ");
}

// The path is cut at its last slash, and a run of slashes at the cut goes as a whole, so /a//b
// gives /a. A file directly under the root keeps the root as its folder, while the root itself and
// a bare name give empty text.
TEST(CLuaFunctionText, DirectoryNames) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {{"/data/game/file.txt", "/data/game"},
               {"/data/game/", "/data/game"},
               {"/file", "/"},
               {"dir/file", "dir"},
               {"file", ""},
               {"/", ""},
               {"/a//b", "/a"}};
  for (const Case& c : cases) EXPECT_EQ(F::GetDirectoryName(c.path), c.dir) << c.path;
}

TEST(CLuaFunctionFiles, ReadTextHonoursByteOrderMarks) {
  TempDir dir;
  using namespace std::string_literals;
  // The UTF-32 little endian mark FF FE 00 00 starts with the UTF-16 mark FF FE. The longer mark
  // has to be recognised first, or that text would be decoded as UTF-16 beginning with a zero
  // unit.
  struct Case {
    const char* what;
    // Rows with zero bytes use s literals, because converting from a plain char pointer would stop
    // at the first zero.
    std::string bytes;
    // The expected text is UTF-8 whatever the input was. In the little endian row the bytes 41 00
    // 2D 4E are the units 0041 and 4E2D, giving A and the three bytes E4 B8 AD.
    std::string text;
  } cases[] = {
      {"plain UTF-8", "h\xC3\xA9", "h\xC3\xA9"},
      {"UTF-8 mark dropped", "\xEF\xBB\xBFhi", "hi"},
      {"UTF-16 little endian",
       "\xFF\xFE"
       "A\0-N"s,
       "A\xE4\xB8\xAD"},
      {"UTF-16 big endian", "\xFE\xFF\0A"s, "A"},
      {"UTF-32 little endian",
       "\xFF\xFE\0\0"
       "A\0\0\0"s,
       "A"},
      {"UTF-32 big endian", "\0\0\xFE\xFF\0\0\0A"s, "A"},
      {"invalid UTF-8 replaced", "a\x80", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir / "t.txt", c.bytes);
    EXPECT_EQ(F::FileReadAllText(dir / "t.txt"), c.text);
  }
}

TEST(CLuaFunctionFiles, FoldersAndFiles) {
  TempDir dir;
  std::string nested = dir / "a/b/c";
  F::CreateDirectory(nested);
  F::CreateDirectory(nested);  // exists: no error
  F::CreatFolder(dir / "x/y");
  EXPECT_TRUE(F::DirectoryExists(nested));
  EXPECT_TRUE(F::DirectoryExists(dir / "x/y"));
  // Existence is tested by kind: a folder is no file here, and a file is no folder further down.
  EXPECT_FALSE(F::FileExists(nested));

  F::WriteAllText(dir / "a/t.txt", "text \xE4\xB8\xAD");
  F::WriteAllBytes(dir / "a/b/bin", bytes(std::string("\0\1\2", 3)));
  F::WriteBytesByFileStream(dir / "a/b/c/s", bytes("stream"));
  // The old content is longer than the new, so a write that failed to truncate would show up as
  // "short" followed by the old tail.
  writeFile(dir / "a/long", "a much longer old content");
  F::WriteByteFile(bytes("short"), dir / "a/long");
  F::WriteByteFile(bytes("new"), dir / "a/new");
  F::WriteBundle(dir / "a/bundle", bytes("one"));
  // A second write to the same bundle replaces the first instead of adding to it.
  F::WriteBundle(dir / "a/bundle", bytes("two"));
  EXPECT_TRUE(F::FileExists(dir / "a/t.txt"));
  EXPECT_FALSE(F::DirectoryExists(dir / "a/t.txt"));
  EXPECT_EQ(readFile(dir / "a/t.txt"), "text \xE4\xB8\xAD");
  EXPECT_EQ(F::ReadByteFile(dir / "a/b/bin"), bytes(std::string("\0\1\2", 3)));
  EXPECT_EQ(readFile(dir / "a/b/c/s"), "stream");
  EXPECT_EQ(readFile(dir / "a/long"), "short");
  EXPECT_EQ(readFile(dir / "a/new"), "new");
  EXPECT_EQ(readFile(dir / "a/bundle"), "two");

  std::vector<std::string> files = F::GetAllFiles(dir / "a");
  // A set makes the comparison independent of listing order. The result holds files at every depth
  // below the folder but not the folders themselves.
  std::set<std::string> got(files.begin(), files.end());
  EXPECT_EQ(got, (std::set<std::string>{dir / "a/t.txt", dir / "a/b/bin", dir / "a/b/c/s", dir / "a/long",
                                        dir / "a/new", dir / "a/bundle"}));

  F::DeleteFile(dir / "a/t.txt");
  F::DeleteFile(dir / "a/t.txt");  // missing: no error
  EXPECT_FALSE(F::FileExists(dir / "a/t.txt"));

  // Removes nested folders as well as files but keeps the folder it was given.
  F::ClearFolder(dir / "a");
  EXPECT_TRUE(F::DirectoryExists(dir / "a"));
  EXPECT_TRUE(listTree(dir / "a").empty());
  F::ClearFolder(dir / "missing");  // no error
}

TEST(CLuaFunctionFiles, PlatformErrorsAreRaised) {
  TempDir dir;
  writeFile(dir / "file", "x");
  expectError([&] { F::FileReadAllText(dir / "missing"); },
              "Failed to read file '" + (dir / "missing") + "': ");
  expectError([&] { F::ReadByteFile(dir.path()); }, "Failed to read file '");
  // The parent folders do not exist, and WriteAllText does not make them.
  expectError([&] { F::WriteAllText(dir / "no/such/folder.txt", "x"); }, "Failed to write file '");
  expectError([&] { F::WriteAllBytes(dir.path(), {}); }, "Failed to write file '");
  // A regular file at the path, or as a parent in it, is an error, whereas a folder already there
  // is accepted.
  expectError([&] { F::CreateDirectory(dir / "file"); }, "Failed to create folder '");
  expectError([&] { F::CreateDirectory(dir / "file/sub"); }, "Failed to create folder '");
  expectError([&] { F::GetAllFiles(dir / "missing"); }, "Failed to list files of '");
  // DeleteFile ignores a missing file but refuses a folder.
  expectError([&] { F::DeleteFile(dir.path()); }, "Failed to delete file '");
}

TEST(CLuaFunctionFiles, FileStreamModesAndAccess) {
  TempDir dir;
  std::string existing = dir / "existing", missing = dir / "missing";
  // As the rows show, mode 1 needs a new file, 2 empties the file, 3 opens an existing one, 4
  // opens or creates, 5 empties an existing one, and 6 appends or creates. Access 1 reads, 2
  // writes and 3 does both. Modes 1, 2 and 5 are refused with read access, 6 with access 3, and
  // mode 0 or access 4 is out of range.
  struct Case {
    int mode, access;
    bool onExisting;
    const char* result;  // resulting content, or "error"
  } cases[] = {
      {1, 2, false, ""},      {1, 2, true, "error"},  {2, 2, true, ""},      {3, 1, true, "old"},
      {3, 1, false, "error"}, {4, 3, false, ""},      {4, 1, true, "old"},   {5, 2, true, ""},
      {5, 2, false, "error"}, {6, 2, true, "old+"},   {6, 2, false, "+"},    {6, 3, true, "error"},
      {2, 1, true, "error"},  {1, 1, false, "error"}, {5, 1, true, "error"}, {0, 1, true, "error"},
      {3, 4, true, "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " access " << c.access
                                    << (c.onExisting ? " existing" : " missing"));
    // Both starting states are rebuilt for each row, since earlier rows empty, extend or create
    // these two files.
    writeFile(existing, "old");
    std::filesystem::remove(missing);
    const std::string& path = c.onExisting ? existing : missing;
    // The view compares characters; comparing the two pointers would depend on whether the
    // compiler shares equal literals.
    if (std::string_view(c.result) == "error") {
      expectError([&] { F::CreateFileStream(path, c.mode, c.access); }, "Failed to open file stream '");
      continue;
    }
    auto stream = F::CreateFileStream(path, c.mode, c.access);
    if (c.mode == 6) stream->Write(bytes("+"));
    stream->Close();
    EXPECT_EQ(readFile(path), c.result);
  }

  auto rw = F::CreateFileStream(dir / "rw", 4, 3);
  rw->Write(bytes("hello world"));
  EXPECT_EQ(rw->Length(), 11);
  // From offset 6, Read(100) returns just the five bytes left. Seek(-5, 2) counts from the end, 11
  // - 5 = 6, so WORLD replaces world, and a length of 8 leaves "hello WO".
  rw->Seek(6);
  EXPECT_EQ(rw->Read(100), bytes("world"));
  rw->Seek(-5, 2);
  rw->Write(bytes("WORLD"));
  rw->SetLength(8);
  rw->Close();
  // Closing twice is allowed, but reading after the close raises.
  rw->Close();
  EXPECT_EQ(readFile(dir / "rw"), "hello WO");
  expectError([&] { rw->Read(1); }, "Failed to read file stream '");
  auto reader = F::CreateFileStream(dir / "rw", 3, 1);
  expectError([&] { reader->Write(bytes("x")); }, "Failed to write file stream '");
  auto appender = F::CreateFileStream(dir / "rw", 6, 2);
  // An append stream refuses to go back into content that was there before it was opened.
  expectError([&] { appender->Seek(0); }, "Failed to seek file stream '");
}

TEST(CLuaFunctionFiles, UnpackEmptyPackageWritesNothing) {
  TempDir dir;
  writeFile(dir / "empty.pkg", "");
  F::UnpackUpdateFile(dir / "empty.pkg", dir / "out");
  // With no entries to unpack, not even the target folder is made; a package that does not exist
  // is an error instead.
  EXPECT_FALSE(F::DirectoryExists(dir / "out"));
  expectError([&] { F::UnpackUpdateFile(dir / "missing.pkg", dir / "out"); },
              "Failed to unpack '" + (dir / "missing.pkg") + "': ");
}

TEST(CLuaFunctionTexture, LoadsPicturesAtTheirOwnSize) {
  TempDir dir;
  // A file that is not there gives null, unlike the undecodable file below, which still gives a
  // texture.
  EXPECT_EQ(F::LoadTexture(dir / "missing.png", 4, 4), nullptr);

  std::vector<Color32> pixels(2 * 3, Color32{0, 0, 255, 255});
  pixels[0] = Color32{255, 0, 0, 128};
  std::vector<std::uint8_t> png = encodePng(2, 3, pixels);
  writeFile(dir / "pic.png", std::string(png.begin(), png.end()));
  // The size passed in, 1 by 1, is ignored for a picture that decodes; it counts only as the size
  // of the blank texture made when decoding fails.
  Texture2D* texture = F::LoadTexture(dir / "pic.png", 1, 1);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(texture->height(), 3);
  EXPECT_EQ(texture->pixels()[0].r, 255);
  EXPECT_EQ(texture->pixels()[0].a, 128);
  EXPECT_EQ(texture->pixels()[5].b, 255);

  writeFile(dir / "not-a-picture.png", "plain text");
  Texture2D* blank = F::LoadTexture(dir / "not-a-picture.png", 3, 2);  // the decoder's failure is no error
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->width(), 3);
  EXPECT_EQ(blank->height(), 2);
  EXPECT_EQ(blank->pixels()[0].a, 0);
  resetEngine();
}

TEST(CLuaFunctionAndroid, InstallApkHandsThePathToTheActivity) {
  std::vector<std::string> logged;
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType) { logged.push_back(m); });
  expectError([] { F::InstallAPK("/sdcard/game.apk"); },
              "Failed to install '/sdcard/game.apk': no Android activity exists");
  // The announcement is in the log although the call then failed for lack of an activity.
  EXPECT_EQ(logged, (std::vector<std::string>{"开始安装新包"}));

  struct FakeActivity : GameActivity {
    std::vector<std::string> installed;
    void installApk(const std::string& path) override { installed.push_back(path); }
  };
  auto activity = std::make_shared<FakeActivity>();
  setCurrentGameActivity(activity);
  F::InstallAPK("/sdcard/game.apk", true);
  // Detaches the fake from the global slot; the local shared_ptr still keeps it alive for the
  // check below.
  setCurrentGameActivity(nullptr);
  // The subscriber holds a reference to the local vector, so it has to be gone before the test
  // returns.
  Log::unsubscribe(id);
  EXPECT_EQ(activity->installed, (std::vector<std::string>{"/sdcard/game.apk"}));
}

}  // namespace
}  // namespace korva::host
