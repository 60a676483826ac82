// Folder copies and file creation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "host/scriptlib/LogUtils.h"
#include "host/scriptlib/MiscUtils.h"

namespace korva::host {
namespace {

namespace fs = std::filesystem;

// Runs folder copies and file creation on a real temporary tree and reads the results back from
// disk. Each test starts from a fresh source tree and a partly filled target, so the expectations
// rest on which files stood there before the copy. Both helpers work in binary mode, which lets
// contents be compared byte for byte. The log state is reset around each test, because one test
// expects no error log and another reads it back.
void writeFile(const fs::path& p, std::string_view data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A source tree and a target holding an older copy of one file and a file of its own.
class MiscUtilsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string and not a
    // temporary path.
    std::string tmpl = (fs::temp_directory_path() / "korva-files-XXXXXX").string();
    root = mkdtemp(tmpl.data());
    src = (root / "src").string();
    dst = (root / "dst").string();
    writeFile(root / "src/a.txt", "new a");
    writeFile(root / "src/sub/b.lua", "b");
    writeFile(root / "src/sub/b.lua.meta", "meta");
    writeFile(root / "src/.DS_Store", "ds");
    writeFile(root / "src/sub/deep/c.txt", "c");
    writeFile(root / "src/README", "no extension");
    writeFile(root / "dst/a.txt", "old a");
    writeFile(root / "dst/own.txt", "own");
    Application::s.persistentDataPath = (root / "persist").string();
    LogUtils::resetRun();
  }
  void TearDown() override {
    LogUtils::resetRun();
    fs::remove_all(root);
  }
  fs::path root;
  std::string src, dst;
};

TEST_F(MiscUtilsFiles, CopyKeepsExistingFilesUnlessAskedToDelete) {
  // With false, a file already in the target stays as it is, and only missing files and subfolders
  // are added.
  MiscUtils::CopyDirectory(src, dst, false);
  EXPECT_EQ(readFile(root / "dst/a.txt"), "old a");
  EXPECT_EQ(readFile(root / "dst/sub/b.lua"), "b");
  EXPECT_EQ(readFile(root / "dst/sub/deep/c.txt"), "c");
  EXPECT_EQ(readFile(root / "dst/README"), "no extension");  // "*.*" names files without a dot too
  EXPECT_FALSE(fs::exists(root / "dst/sub/b.lua.meta"));
  EXPECT_FALSE(fs::exists(root / "dst/.DS_Store"));
  EXPECT_EQ(readFile(root / "dst/own.txt"), "own");

  // The flag replaces files that the source also has; own.txt has no counterpart there and
  // survives.
  MiscUtils::CopyDirectory(src, dst, true);
  EXPECT_EQ(readFile(root / "dst/a.txt"), "new a");
  EXPECT_EQ(readFile(root / "dst/own.txt"), "own");
}

TEST_F(MiscUtilsFiles, ReplaceEmptiesTheTargetAndPatternsFilterNames) {
  // The fourth argument empties the target first, so a.txt is new although the third is false. The
  // pattern also applies in subfolders: sub/deep/c.txt matches, sub/b.lua does not.
  MiscUtils::CopyDirectory(src, dst, false, true, "*.txt");
  EXPECT_FALSE(fs::exists(root / "dst/own.txt"));
  EXPECT_EQ(readFile(root / "dst/a.txt"), "new a");
  EXPECT_EQ(readFile(root / "dst/sub/deep/c.txt"), "c");
  EXPECT_FALSE(fs::exists(root / "dst/sub/b.lua"));
  EXPECT_FALSE(fs::exists(root / "dst/README"));

  MiscUtils::CopyDirectory(src, dst, false, false, "?.lua");
  EXPECT_TRUE(fs::exists(root / "dst/sub/b.lua"));
}

TEST_F(MiscUtilsFiles, CopyIntoAFolderInsideTheSourceCopiesOnce) {
  // The target lies inside the tree being copied. Treating it as source too would copy the copy
  // into src/backup/backup.
  std::string inner = src + "/backup";
  MiscUtils::CopyDirectory(src, inner, false);
  EXPECT_EQ(readFile(root / "src/backup/sub/b.lua"), "b");
  EXPECT_FALSE(fs::exists(root / "src/backup/backup"));
}

TEST_F(MiscUtilsFiles, CopyFromAMissingFolderIsAnError) {
  EXPECT_THROW(MiscUtils::CopyDirectory((root / "nothing").string(), dst, false), std::runtime_error);
}

TEST_F(MiscUtilsFiles, CreateFilesMakeTheirFolderAndReplaceContent) {
  fs::path text = root / "made/deeper/t.txt";
  EXPECT_TRUE(MiscUtils::CreateTextFile(text.string(), "第一"));
  EXPECT_TRUE(MiscUtils::CreateTextFile(text.string(), "二"));
  EXPECT_EQ(readFile(text), "二");  // UTF-8, no byte-order mark, old content gone
  fs::path bytes = root / "made/b.bin";
  EXPECT_TRUE(MiscUtils::CreateBytesFile(bytes.string(), {0, 255, 7}));
  // The length 3 is needed, since a string built from the bare literal would end at its leading
  // zero byte.
  EXPECT_EQ(readFile(bytes), std::string("\0\xff\x07", 3));
  EXPECT_TRUE(LogUtils::logErrorPath().empty());
}

TEST_F(MiscUtilsFiles, CreateFileFailureIsLoggedAndGivesFalse) {
  std::vector<std::string> info;
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType t) {
    // Keeps plain Log messages only, so a failure reported at another level would leave the count
    // below two.
    if (t == LogType::Log) info.push_back(m);
  });
  // The folder cannot be made: a regular file stands where it should be.
  std::string path = (root / "src/a.txt/inner/x.txt").string();
  EXPECT_FALSE(MiscUtils::CreateTextFile(path, "x"));
  EXPECT_FALSE(MiscUtils::CreateBytesFile(path, {1}));
  // The callback holds a reference to info, so it must be gone before info is destroyed.
  Log::unsubscribe(id);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_TRUE(info[0].starts_with("创建文件失败：Failed to create folder '")) << info[0];
  std::string logged = readFile(LogUtils::logErrorPath());
  // The line breaks on both sides require each message to fill whole lines of its own in the file.
  EXPECT_NE(logged.find("\n" + info[0] + "\n"), std::string::npos);
  EXPECT_NE(logged.find("\n" + info[1] + "\n"), std::string::npos);
}

}  // namespace
}  // namespace korva::host
