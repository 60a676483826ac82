/*
 * Runs the built korva program as a separate process and checks its exit codes and output for
 * making keys, packing, signing and listing. The package it writes is then unpacked by the host's
 * own code in this process, so the tool and the host must agree on the format and the signature.
 * Damaged packages, odd names and wrong arguments follow, each with the exit code it must give.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/scriptlib/CLuaFunction.h"
#include "host/scriptlib/UpdateSignature.h"
#include "tests/host/scriptlib/TempDir.h"

namespace korva::host {
namespace {

using test::listTree;
using test::readFile;
using test::TempDir;
using test::writeFile;

struct ToolRun {
  // The tool's exit code, or -1 if it could not be started or did not exit normally.
  int code;
  std::string output;  // stdout and stderr
};

// Runs the korva tool with arguments (already quoted as needed).
ToolRun korva(const std::string& args) {
  std::string tool = std::string(KORVA_BINARY_DIR) + "/korva";
  // Sends stderr into the same pipe, because popen passes on stdout alone.
  std::string command = "'" + tool + "' " + args + " 2>&1";
  ToolRun run{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) run.output.append(buf, n);
  int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(UpdatePackTool, PacksSignsListsAndTheHostUnpacks) {
  if (!std::filesystem::exists(std::string(KORVA_BINARY_DIR) + "/korva")) GTEST_SKIP() << "korva not built";
  TempDir dir;
  writeFile(dir / "game/lua/main.lua", "print('v2')");
  writeFile(dir / "game/bundles/ui.bundle", std::string(5000, '\x7f'));
  // Only the folder is quoted. The shell joins it with the name appended to it, so
  // '/tmp/x'/update.pem becomes one argument.
  std::string q = "'" + dir.path() + "'/";

  ToolRun keygen = korva("keygen " + q + "update.pem " + q + "update.pub");
  ASSERT_EQ(keygen.code, 0) << keygen.output;
  EXPECT_EQ(korva("keygen " + q + "update.pem " + q + "other.pub").code, 1);  // never replaces a key

  ToolRun pack = korva("update-pack " + q + "game " + q + "v2.pkg --sign " + q + "update.pem --version 12");
  ASSERT_EQ(pack.code, 0) << pack.output;
  // The script has 11 bytes and the bundle 5000, which makes 5011.
  EXPECT_NE(pack.output.find("wrote 2 files (5011 bytes)"), std::string::npos) << pack.output;
  EXPECT_NE(pack.output.find("as version 12"), std::string::npos) << pack.output;
  // 64 bytes of signature, 32 of the signer's key and 8 of the version.
  EXPECT_EQ(readFile(dir / "v2.pkg.sig").size(), 104u);

  ToolRun list = korva("update-pack --list " + q + "v2.pkg");
  EXPECT_EQ(list.code, 0) << list.output;
  EXPECT_NE(list.output.find("bundles/ui.bundle"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("2 records, 5011 bytes of data"), std::string::npos) << list.output;

  std::string package = readFile(dir / "v2.pkg");
  // The script's record comes last with 11 bytes of data, so cutting 10 leaves 1. The bundle's
  // record before it takes 2 + 17 + 8 + 5000 = 5027 bytes, the offset reported below.
  writeFile(dir / "cut.pkg", package.substr(0, package.size() - 10));
  ToolRun damaged = korva("update-pack --list " + q + "cut.pkg");
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.output.find("is damaged at offset 5027: the data ends after 1 of 11 bytes"),
            std::string::npos)
      << damaged.output;

  std::string publicKey = readFile(dir / "update.pub");
  // The first 64 characters of the file are the key in hexadecimal; what follows them is left out.
  setUpdatePublicKey(publicKey.substr(0, 64));
  CLuaFunction::UnpackUpdateFile(dir / "v2.pkg", dir / "persistent");
  setUpdatePublicKey("");
  // The unpacked folder must equal the packed one, apart from the folder in which the unpacker
  // records the version.
  auto expected = listTree(dir / "game");
  expected[".korva-update"] = "<dir>";
  expected[".korva-update/version"] = "12\n";  // a package older than 12 is refused from now on
  EXPECT_EQ(listTree(dir / "persistent"), expected);

  // Names are shown with control bytes escaped: a newline cannot forge a line, nor ESC reach the terminal.
  writeFile(dir / "odd.pkg", std::string("0d") + "a\n  9  3  x\x1b[" + "00000001z");
  // The name length 0d covers the 13 bytes up to the bracket, newline and escape byte included;
  // one byte of data follows.
  ToolRun odd = korva("update-pack --list " + q + "odd.pkg");
  EXPECT_EQ(odd.code, 0) << odd.output;
  EXPECT_NE(odd.output.find("  a\\x0A  9  3  x\\x1B[\n1 records"), std::string::npos) << odd.output;
  EXPECT_EQ(odd.output.find('\x1b'), std::string::npos);
  // A package path that is not a regular file is refused at once; a FIFO would block a plain open.
  ASSERT_EQ(::mkfifo((dir / "fifo.pkg").c_str(), 0600), 0);
  ToolRun fifo = korva("update-pack --list " + q + "fifo.pkg");
  EXPECT_EQ(fifo.code, 1);
  EXPECT_NE(fifo.output.find("not a regular file"), std::string::npos) << fifo.output;

  // A missing argument exits with 2, while a folder that cannot be packed exits with 1.
  EXPECT_EQ(korva("update-pack " + q + "game").code, 2);
  EXPECT_EQ(korva("update-pack " + q + "missing " + q + "x.pkg").code, 1);
}

}  // namespace
}  // namespace korva::host
