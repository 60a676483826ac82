/*
 * Checks writing, signing, unpacking and recovering update packages against real folders on disk.
 * The tests build packages byte by byte or with the writer, unpack them, and compare the whole
 * target tree with the expected one, so stray files show up as well as wrong contents. A refused
 * package must leave the target as it was, whether the cause is a faulty record, a symbolic link,
 * a failed write or a signature. The signed tests work with keys generated for each test and set
 * the public key that the unpacker then checks against.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "host/scriptlib/CLuaFunction.h"
#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/UpdateSignature.h"
#include "host/scriptlib/UpdateStaging.h"
#include "tests/host/scriptlib/TempDir.h"

namespace korva::host {
namespace {

using namespace std::string_literals;
using test::listTree;
using test::readFile;
using test::TempDir;
using test::writeFile;
using Tree = std::map<std::string, std::string>;

// One record in the package format, lengths in lower-case hex.
std::string rec(std::string_view name, std::string_view data) {
  // The first field is two digits wide and the second eight, each written with a closing zero
  // byte. The pair "a.txt" and "abc" becomes 05a.txt00000003abc. A name of more than 255 bytes
  // would need a third digit and no longer fit the format.
  char lengths[16];
  std::snprintf(lengths, sizeof lengths, "%02zx", name.size());
  std::string out = lengths + std::string(name);
  std::snprintf(lengths, sizeof lengths, "%08zx", data.size());
  return out + lengths + std::string(data);
}

struct PackageCase {
  const char* what;
  // A std::string, so that a package can hold zero bytes.
  std::string package;
  Tree tree;             // everything in the target folder afterwards
  const char* error;     // part of the error's reason, or nullptr for success
  std::uint64_t offset;  // where the faulty record begins
};

// An unpack is all or nothing: a faulty record leaves the target as it was, even after good records.
TEST(UpdatePackageWrite, UnpacksOrRefusesEachCase) {
  // The length is 2 + 6 + 8 + 4 = 20, which is why the faulty second records below are expected at
  // offset 20.
  const std::string ok = rec("ok.txt", "fine");  // 20 bytes, staged before the faulty record
  // Successful rows give the resulting tree; failing rows give an empty tree, so the good first
  // record must not show up either. The cut rows announce more than they contain: 05ab promises 5
  // name bytes and has 2. The length 7fffffff is the largest without the top bit, so it passes the
  // digit check and fails only for want of data. The row .Korva-Update is refused although its
  // case differs from the unpacker's own folder, so that comparison ignores case.
  const PackageCase cases[] = {
      {"two records, one empty, in a sub-folder",
       rec("a.txt", "abc") + rec("sub/b.bin", ""),
       {{"a.txt", "abc"}, {"sub", "<dir>"}, {"sub/b.bin", ""}},
       nullptr,
       0},
      {"empty package", "", {}, nullptr, 0},
      {"upper-case name length", "0Aabcdefghij00000001x", {{"abcdefghij", "x"}}, nullptr, 0},
      {"lower-case name length", "0aabcdefghij00000001x", {{"abcdefghij", "x"}}, nullptr, 0},
      {"upper-case data length", "01a0000000A0123456789", {{"a", "0123456789"}}, nullptr, 0},
      {"duplicate name keeps the last",
       rec("d/x", "first") + rec("d/x", "second"),
       {{"d", "<dir>"}, {"d/x", "second"}},
       nullptr,
       0},
      {"UTF-8 name", rec("\xE4\xB8\xAD.txt", "z"), {{"\xE4\xB8\xAD.txt", "z"}}, nullptr, 0},
      {"dots inside names are fine",
       rec("..a/b..", "1") + rec(".hidden", "2"),
       {{"..a", "<dir>"}, {"..a/b..", "1"}, {".hidden", "2"}},
       nullptr,
       0},

      {"empty name", ok + rec("", "x"), {}, "the name is empty", 20},
      {"absolute name", ok + rec("/etc/x", "x"), {}, "the name is absolute", 20},
      {"parent segment", ok + rec("a/../../x", "x"), {}, "'..' segment", 20},
      {"parent name", ok + rec("..", "x"), {}, "'..' segment", 20},
      {"leading parent", ok + rec("../x", "x"), {}, "'..' segment", 20},
      {"dot segment", ok + rec("./x", "x"), {}, "'.' segment", 20},
      {"inner dot segment", ok + rec("a/./x", "x"), {}, "'.' segment", 20},
      {"empty segment", ok + rec("a//x", "x"), {}, "empty segment", 20},
      {"trailing slash", ok + rec("a/", "x"), {}, "empty segment", 20},
      {"backslash", ok + rec("a\\..\\x", "x"), {}, "backslash", 20},
      {"NUL byte", ok + rec("a\0b"s, "x"), {}, "NUL byte", 20},
      {"invalid UTF-8",
       ok + rec("a\xFF"
                "b",
                "x"),
       {},
       "not valid UTF-8",
       20},

      {"name length cut", ok + "0", {}, "name length ends after 1 of 2 bytes", 20},
      {"name cut", ok + "05ab", {}, "name ends after 2 of 5 bytes", 20},
      {"data length cut", ok + "01a0000", {}, "data length ends after 4 of 8 bytes", 20},
      {"data cut", ok + "01a00000005abc", {}, "data ends after 3 of 5 bytes", 20},
      {"data length with the top bit set", ok + "01a80000000", {}, "top bit set", 20},
      {"largest data length, cut", ok + "01a7fffffff", {}, "data ends after 0 of 2147483647", 20},
      {"non-hex name length", ok + "0g" + "x", {}, "name length '0g' is not two hex", 20},
      {"signed name length", ok + "-1" + "x", {}, "is not two hexadecimal digits", 20},
      {"non-hex data length", ok + "01a0000000g", {}, "'0000000g' is not eight hex", 20},
      {"space in data length", ok + "01a 0000001x", {}, "is not eight hexadecimal digits", 20},
      {"first record faulty", "zz", {}, "is not two hexadecimal digits", 0},
      {"the unpacker's own folder",
       ok + rec(".Korva-Update/journal", "x"),
       {},
       "the unpacker keeps its work",
       20},
  };
  for (const PackageCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "update.pkg", c.package);
    // The target does not exist before the unpack. After a refusal a missing folder and an empty
    // one both list as an empty tree.
    std::string target = dir / "target";
    try {
      CLuaFunction::UnpackUpdateFile(dir / "update.pkg", target);
      // Reached only if nothing was thrown, so a row that expects an error fails here.
      EXPECT_EQ(c.error, nullptr) << "no error";
    } catch (const UpdatePackageError& e) {
      // Has to stop the test, since the search on the next line cannot take a null pointer.
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_NE(e.reason().find(c.error), std::string::npos) << e.what();
      EXPECT_EQ(e.offset(), c.offset);
      std::string prefix = "Failed to unpack '" + (dir / "update.pkg") + "': record at offset " +
                           std::to_string(c.offset) + ": ";
      // Searching backwards from position 0 matches only at the start, so this checks a prefix.
      // The message must name the package and the offset.
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    }
    EXPECT_EQ(listTree(target), c.tree);
  }
}

TEST(UpdatePackageWrite, LeavesUnnamedFilesAndReplacesNamedOnes) {
  TempDir dir;
  writeFile(dir / "target/keep.txt", "kept");
  writeFile(dir / "target/sub/old.txt", "old");
  writeFile(dir / "update.pkg", rec("sub/old.txt", "new") + rec("sub/deeper/n", "n"));
  CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "target");
  EXPECT_EQ(listTree(dir / "target"), (Tree{{"keep.txt", "kept"},
                                            {"sub", "<dir>"},
                                            {"sub/deeper", "<dir>"},
                                            {"sub/deeper/n", "n"},
                                            {"sub/old.txt", "new"}}));
}

TEST(UpdatePackageWrite, RefusesFoldersThatAreFilesAndFilesThatAreFolders) {
  TempDir dir;
  // The two records contradict each other: x would have to be both a file and a folder. The second
  // package has them in the opposite order, and neither may leave its first record behind.
  writeFile(dir / "a.pkg", rec("x", "file") + rec("x/y", "under a file"));
  EXPECT_THROW(CLuaFunction::UnpackUpdateFile(dir / "a.pkg", dir / "t1"), UpdatePackageError);
  EXPECT_EQ(listTree(dir / "t1"), Tree{});
  writeFile(dir / "a2.pkg", rec("x/y", "in a folder") + rec("x", "over it"));
  EXPECT_THROW(CLuaFunction::UnpackUpdateFile(dir / "a2.pkg", dir / "t1"), UpdatePackageError);
  EXPECT_EQ(listTree(dir / "t1"), Tree{});

  // Here the conflict is with a folder that already lies in the target, not with another record.
  std::filesystem::create_directories(dir / "t2/d");
  writeFile(dir / "b.pkg", rec("d", "over a folder"));
  try {
    CLuaFunction::UnpackUpdateFile(dir / "b.pkg", dir / "t2");
    ADD_FAILURE() << "no error";
  } catch (const UpdatePackageError& e) {
    EXPECT_NE(e.reason().find("'d' is a folder"), std::string::npos) << e.what();
  }
  EXPECT_EQ(listTree(dir / "t2"), (Tree{{"d", "<dir>"}}));
}

TEST(UpdatePackageWrite, NeverWritesThroughSymbolicLinksLeavingTheTarget) {
  TempDir dir;
  std::filesystem::create_directories(dir / "outside");
  writeFile(dir / "outside/secret", "untouched");
  std::filesystem::create_directories(dir / "target/inner");
  // A relative link resolves from the folder that contains it, so ../outside leads out of the
  // target, while inner in the next line stays inside it.
  std::filesystem::create_directory_symlink("../outside", dir / "target/away");
  std::filesystem::create_directory_symlink("inner", dir / "target/alias");
  std::filesystem::create_symlink("../outside/secret", dir / "target/file-link");

  struct Case {
    const char* what;
    std::string package;
    const char* error;
  } cases[] = {
      {"through a link leading outside", rec("away/evil", "x"), "symbolic link 'away', which leads outside"},
      {"deeper through a link leading outside", rec("away/sub/evil", "x"), "leads outside the target folder"},
      {"a link inside the target is followed", rec("alias/ok", "fine"), nullptr},
      {"a link as the file itself is replaced, not followed", rec("file-link", "replaced"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one target, so the results of the two successful ones can be checked after
    // the loop.
    writeFile(dir / "update.pkg", c.package);
    if (c.error) {
      try {
        CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "target");
        ADD_FAILURE() << "no error";
      } catch (const UpdatePackageError& e) {
        EXPECT_NE(e.reason().find(c.error), std::string::npos) << e.what();
      }
    } else {
      CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "target");
    }
    // Runs after each row, successful ones included: neither a new file nor a changed one may
    // appear outside.
    EXPECT_EQ(listTree(dir / "outside"), (Tree{{"secret", "untouched"}}));
  }
  // The record was named alias/ok, so the link was followed to the folder it points to.
  EXPECT_EQ(readFile(dir / "target/inner/ok"), "fine");
  // The link gave way to a regular file. Had it been followed, the text would be in
  // outside/secret.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "target/file-link"));
  EXPECT_EQ(readFile(dir / "target/file-link"), "replaced");
}

TEST(UpdatePackageWrite, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  writeFile(dir / "target/f", "before");
  // The data is far larger than the limit of 4096 bytes set below, so the write cannot complete.
  writeFile(dir / "update.pkg", rec("f", std::string(100000, 'x')));
  // A file size limit makes the write fail half-way, as a full storage would.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write return an error that the unpacker can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Starts from the old limits and lowers only the soft one, because an unprivileged process could
  // not raise a lowered hard limit again.
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  try {
    CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "target");
    ADD_FAILURE() << "no error";
  } catch (const UpdatePackageError& e) {
    EXPECT_NE(e.reason().find("cannot write 'f'"), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  // The limit is lifted before the old handler returns, so no write in between can raise the
  // signal with its default effect.
  std::signal(SIGXFSZ, oldHandler);
  // Beyond the old content, the single entry shows that the staging folder was removed too.
  EXPECT_EQ(listTree(dir / "target"), (Tree{{"f", "before"}}));
}

// What a process killed during an unpack leaves, as the next start finds it: staged files without a
// journal are dropped (the old files stay); a committed journal is finished, whatever of it was moved.
TEST(UpdatePackage, AnInterruptedUnpackIsDroppedOrFinishedAtTheNextStart) {
  TempDir dir;
  std::vector<std::string> logged;
  const int id =
      Log::subscribe([&](const std::string& m, const std::string&, LogType) { logged.push_back(m); });
  const std::string t = dir / "t";
  writeFile(t + "/a", "old a");
  writeFile(t + "/sub/b", "old b");

  writeFile(t + "/.korva-update/staging/0/0", "new a");  // killed before the commit
  recoverUpdate(t);
  // The files keep their old contents, and the unpacker's folder is gone together with the staged
  // file.
  EXPECT_EQ(listTree(t), (Tree{{"a", "old a"}, {"sub", "<dir>"}, {"sub/b", "old b"}}));

  // Killed after the commit, with "a" moved already: the journal names staged file i (in staging/<i/128>/)
  // for each name.
  writeFile(t + "/a", "new a");
  // There is no staged file 0, because it stands for the one already moved to a. Recovery has to
  // take its absence as done and not as an error.
  writeFile(t + "/.korva-update/staging/0/1", "new b");
  writeFile(t + "/.korva-update/staging/0/2", "new c");
  // Each file line holds the index of the staged file and the length of the name that follows: 1
  // for a, 5 for sub/b, 9 for new/dir/c. The end line closes the journal.
  writeFile(t + "/.korva-update/journal",
            "korva-update-journal 1\nversion 8\nfile 0 1\na\nfile 1 5\nsub/b\nfile 2 9\nnew/dir/c\nend\n");
  recoverUpdate(t);
  // Files 1 and 2 are now in place, with the folders that new/dir/c needed. The journal and the
  // staging folder are gone, and its version 8 is kept as the installed one.
  EXPECT_EQ(listTree(t), (Tree{{"a", "new a"},
                               {"sub", "<dir>"},
                               {"sub/b", "new b"},
                               {"new", "<dir>"},
                               {"new/dir", "<dir>"},
                               {"new/dir/c", "new c"},
                               {".korva-update", "<dir>"},
                               {".korva-update/version", "8\n"}}));
  recoverUpdate(t);  // nothing left to do
  Log::unsubscribe(id);
  // Two messages for three calls: the last recovery found no work and logged nothing.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("Dropped the update of '" + t + "'"), std::string::npos) << logged[0];
  EXPECT_NE(logged[1].find("Finished the update of '" + t + "'"), std::string::npos) << logged[1];
  EXPECT_NE(logged[1].find("(2 of 3 files moved now)"), std::string::npos) << logged[1];
}

TEST(UpdatePackage, WriterAndListerRoundTrip) {
  TempDir dir;
  writeFile(dir / "src/a.txt", "alpha");
  writeFile(dir / "src/sub/deep/b.bin", std::string(200000, 'b'));
  writeFile(dir / "src/empty", "");
  std::vector<UpdatePackProgress> progress;
  UpdatePackSummary summary = writeUpdatePackage(dir / "src", dir / "out.pkg",
                                                 [&](const UpdatePackProgress& p) { progress.push_back(p); });
  EXPECT_EQ(summary.files, 3u);
  // 5 bytes from a.txt, 200000 from b.bin and none from the empty file.
  EXPECT_EQ(summary.bytes, 200005u);
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress.back().bytes, progress.back().totalBytes);
  // The first record is 2 + 5 + 8 + 5 = 20 bytes long.
  EXPECT_EQ(readFile(dir / "out.pkg").substr(0, 20), "05a.txt00000005alpha");

  std::vector<std::string> names;
  listUpdatePackage(dir / "out.pkg", [&](const UpdatePackageRecord& r) { names.push_back(r.name); });
  // The records are in order of their path, not in the order in which the files were created.
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "empty", "sub/deep/b.bin"}));

  CLuaFunction::UnpackUpdateFile(dir / "out.pkg", dir / "copy");
  // Comparing whole trees also covers the empty file and the nested folders.
  EXPECT_EQ(listTree(dir / "copy"), listTree(dir / "src"));

  // A package written inside its own folder leaves itself out.
  writeUpdatePackage(dir / "src", dir / "src/self.pkg");
  // On this second run self.pkg already exists among the files to be packed, and the three names
  // counted below show that it is still left out.
  writeUpdatePackage(dir / "src", dir / "src/self.pkg");
  names.clear();
  listUpdatePackage(dir / "src/self.pkg", [&](const UpdatePackageRecord& r) { names.push_back(r.name); });
  EXPECT_EQ(names.size(), 3u);

  // A backslash is an ordinary character in a POSIX file name, but the unpacker refuses it, so the
  // writer must refuse it as well and leave no package behind.
  writeFile(dir / "bad/a\\b", "x");
  EXPECT_THROW(writeUpdatePackage(dir / "bad", dir / "bad.pkg"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.pkg"));
}

// Turns signature checking on for one test.
class SignedUpdates : public testing::Test {
 protected:
  void SetUp() override {
    keys = generateUpdateKeyPair();
    writeFile(dir / "private.pem", keys.privatePem);
    // The package starts without a signature; each test signs it as it needs to.
    writeFile(dir / "update.pkg", rec("a.txt", "abc") + rec("b/c.txt", "def"));
    setUpdatePublicKey(keys.publicHex);
  }
  void TearDown() override { setUpdatePublicKey(""); }

  // Unpacks the test's package and expects a refusal whose message begins with the package path
  // and contains the given reason. The target must not even be created, which shows that the
  // signature is checked before anything is written. A test therefore cannot call this after a
  // successful unpack into the same target.
  void expectRefused(const std::string& reason) {
    try {
      CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "target");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Failed to verify '" + (dir / "update.pkg") + "': ", 0), 0u)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "target"));
  }

  TempDir dir;
  UpdateKeyPair keys;
};

TEST_F(SignedUpdates, AcceptsAPackageSignedWithTheBuildKey) {
  // The 32 bytes of an Ed25519 public key, as hexadecimal digits.
  EXPECT_EQ(keys.publicHex.size(), 64u);
  EXPECT_NE(keys.privatePem.find("BEGIN PRIVATE KEY"), std::string::npos);
  signUpdatePackage(dir / "update.pkg", dir / "private.pem", 42);
  EXPECT_EQ(readFile(dir / "update.pkg.sig").size(), 104u) << "the signature, the signer's key, the version";
  CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "target0");
  EXPECT_EQ(readFile(dir / "target0/b/c.txt"), "def");
  // Signing again replaces the signature file, now without the 8 bytes of the version.
  signUpdatePackage(dir / "update.pkg", dir / "private.pem", std::nullopt);
  std::string signature = readFile(dir / "update.pkg.sig");
  EXPECT_EQ(signature.size(), 96u) << "signed without a version: the signature, then the signer's key";
  // Goes to a new folder because target0 has version 42 installed and would refuse a package
  // without a version.
  CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "target");
  EXPECT_EQ(readFile(dir / "target/b/c.txt"), "def");
  // A signature without the signer's key, as earlier builds wrote it, still verifies.
  writeFile(dir / "update.pkg.sig", signature.substr(0, 64));
  CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "target2");
  EXPECT_EQ(readFile(dir / "target2/b/c.txt"), "def");
}

TEST_F(SignedUpdates, RefusesMissingWrongOrAlteredSignatures) {
  expectRefused("signature file '" + (dir / "update.pkg.sig") + "' is missing");

  signUpdatePackage(dir / "update.pkg", dir / "private.pem", 7);
  std::string package = readFile(dir / "update.pkg");
  // Replaces the last data byte and keeps the length, so the records still parse and only the
  // signature can reveal the change.
  writeFile(dir / "update.pkg", package.substr(0, package.size() - 1) + "X");
  expectRefused("the signature does not match the package: the package or its signature changed after signing");

  writeFile(dir / "update.pkg", package);
  std::string signature = readFile(dir / "update.pkg.sig");
  // One byte short of the smallest size accepted, so it is refused for its size before any
  // comparison with the package.
  writeFile(dir / "update.pkg.sig", signature.substr(0, 63));
  expectRefused("is not an Ed25519 signature (64 bytes, 96 with the signer's key, 104 with the version too)");

  // The version is signed: a changed one does not match, nor one cut off.
  writeFile(dir / "update.pkg.sig", signature.substr(0, 103) + "\x08");
  expectRefused("the package or its signature changed after signing");
  // 96 bytes is a valid size for a signature without a version, yet this one fails because it was
  // made over the version too.
  writeFile(dir / "update.pkg.sig", signature.substr(0, 96));
  expectRefused("the package or its signature changed after signing");

  // Byte 10 lies within the first 64, the signature proper, and flipping one bit is enough.
  signature[10] = static_cast<char>(signature[10] ^ 1);
  writeFile(dir / "update.pkg.sig", signature);
  expectRefused("the signature does not match the package");

  UpdateKeyPair other = generateUpdateKeyPair();
  writeFile(dir / "other.pem", other.privatePem);
  // This signature is valid in itself. As the file carries the signer's key, the message can name
  // both the key that was used and the one expected.
  signUpdatePackage(dir / "update.pkg", dir / "other.pem", 7);
  expectRefused("it is signed with another key (" + other.publicHex + "), not with the expected key " +
                keys.publicHex);

  // A malformed expected key makes the unpack fail; it does not turn the check off.
  setUpdatePublicKey("not a key");
  expectRefused("not 64 hexadecimal digits");
}

// A validly signed package older than the newest one unpacked into the folder is refused (a rollback);
// once one with a version went in, so is one signed before versions.
TEST_F(SignedUpdates, AnOlderPackageIsRefusedHoweverValidlySigned) {
  // The steps run in order against one folder and each depends on what the earlier ones installed.
  // No version passes while none is recorded, and 5 passes twice because an equal version is
  // allowed. Then 3, 4 and a missing version are refused, and 9 replaces 5.
  struct Step {
    std::optional<std::uint64_t> version;
    const char* refusal;  // nullptr: unpacked
  } steps[] = {
      {std::nullopt, nullptr},  // signed before versions, nothing installed yet
      {5, nullptr},
      {5, nullptr},  // the same again
      {3, "it is version 3, older than version 5 installed in '"},
      {4, "(a rollback is refused, however validly signed)"},
      {std::nullopt, "its signature carries no version, and version 5 is installed"},
      {9, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.version ? std::to_string(*step.version) : "none");
    // The file's content names its version, so the check after the loop can tell which package was
    // unpacked last.
    writeFile(dir / "update.pkg", rec("v.txt", step.version ? std::to_string(*step.version) : "none"));
    signUpdatePackage(dir / "update.pkg", dir / "private.pem", step.version);
    try {
      CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "target");
      EXPECT_EQ(step.refusal, nullptr);
    } catch (const std::runtime_error& e) {
      ASSERT_NE(step.refusal, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(step.refusal), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(readFile(dir / "target/v.txt"), "9");
  // The recorded version must have moved along with the files.
  EXPECT_EQ(installedUpdateVersion(dir / "target"), 9u);
}

TEST_F(SignedUpdates, SigningNeedsAnEd25519PrivateKey) {
  writeFile(dir / "garbage.pem", "not a key");
  EXPECT_THROW(signUpdatePackage(dir / "update.pkg", dir / "garbage.pem", 1), std::runtime_error);
  EXPECT_THROW(signUpdatePackage(dir / "update.pkg", dir / "missing.pem", 1), std::runtime_error);
  // Both attempts fail before a signature file appears, so no partial one is left for a later
  // unpack to find.
  EXPECT_FALSE(std::filesystem::exists(dir / "update.pkg.sig"));
}

TEST(UnsignedUpdates, WarnOnlyOncePerRun) {
  TempDir dir;
  writeFile(dir / "update.pkg", rec("a", "1"));
  int warnings = 0;
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Warning && m.find("not verified") != std::string::npos) ++warnings;
  });
  CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "t");  // may be the run's first unpack
  // Either 0 or 1: an earlier test in the same process may already have used up the single
  // warning. The second unpack must add none in either case.
  int afterFirst = warnings;
  CLuaFunction::UnpackUpdateFile(dir / "update.pkg", dir / "t");
  Log::unsubscribe(id);
  EXPECT_LE(afterFirst, 1);
  EXPECT_EQ(warnings, afterFirst);
}

}  // namespace
}  // namespace korva::host
