// `korva lua FILE [args]` run as a user runs it: the standalone interpreter's `arg` and exit codes,
// require next to the script and along LUA_PATH, the native modules, and the public test suite of the
// Lua protobuf API run against the "pb" module, its files read unchanged from ../shared/peer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

const std::string kKorva = KORVA_BINARY_DIR "/korva";

struct Result {
  int code = -1;
  std::string out, err;
};

fs::path scratch() {
  static fs::path dir = [] {
    fs::path d = fs::path(::testing::TempDir()) / ("korva-lua-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Runs `korva <args>` (a shell word list) in the folder cwd, with extra environment assignments.
Result korva(const std::string& args, const fs::path& cwd, const std::string& env = "",
             const std::string& in = "/dev/null") {
  const fs::path out = scratch() / "out.txt", err = scratch() / "err.txt";
  const std::string cmd = "cd '" + cwd.string() + "' && " + env + " timeout 300 '" + kKorva + "' " + args +
                          " >'" + out.string() + "' 2>'" + err.string() + "' <'" + in + "'";
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The folder of the public suite: KORVA_PEER_DIR, or shared/peer/lua-protobuf next to a folder above
// the source tree (the main checkout's ../shared, a work tree's ../../shared).
fs::path peerSuite() {
  if (const char* dir = std::getenv("KORVA_PEER_DIR")) return fs::path(dir) / "lua-protobuf";
  for (fs::path p = fs::path(KORVA_SOURCE_DIR); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    const fs::path candidate = p.parent_path() / "shared" / "peer" / "lua-protobuf";
    if (fs::is_regular_file(candidate / "test.lua")) return candidate;
  }
  return {};
}

TEST(LuaCommand, ArgumentsRequireModulesAndExitCodes) {
  const fs::path tools = scratch() / "tools", lib = scratch() / "lib", elsewhere = scratch() / "elsewhere";
  fs::create_directories(elsewhere);
  writeFile(tools / "helper.lua", "return {twice = function(x) return 2 * x end}\n");
  writeFile(lib / "shared.lua", "return 'from LUA_PATH'\n");
  writeFile(tools / "main.lua", R"(
    print(arg[0], #arg, arg[1], arg[2], select("#", ...), (...))
    print(require("helper").twice(21), require("shared"))
    local pb, cjson, safe, bit = require "pb", require "cjson", require "cjson.safe", require "bit"
    assert(require "pb.slice" == pb.slice and require "pb.buffer" and require "pb.conv" and require "pb.io")
    print(pb.tohex(pb.buffer.pack("v", 300)), cjson.encode({1, 2}), safe.decode("{"), bit.band(6, 3))
  )");
  writeFile(tools / "child.lua", "io.write('child ', arg[1])\n");
  writeFile(
      tools / "parent.lua",
      "local f = assert(io.popen(arg[-1] .. ' ' .. arg[1] .. ' x')) io.write(f:read('*a')) f:close()\n");
  writeFile(tools / "fail.lua", "local function inner() error('broken on purpose') end\ninner()\n");
  writeFile(tools / "syntax.lua", "local = 1\n");
  writeFile(tools / "exit.lua", "os.exit(tonumber(arg[1]) or arg[1] == 'true')\n");
  writeFile(tools / "stdin.lua", "io.write('from stdin ', arg[0])\n");

  struct Case {
    std::string args;
    int code;
    std::string onStdout, onStderr;  // a part of each (empty: that stream stays empty)
    std::string env = "";
  };
  const std::string main = "'" + (tools / "main.lua").string() + "'";
  const std::vector<Case> cases = {
      {"lua " + main + " one --help", 0,
       (tools / "main.lua").string() + "\t2\tone\t--help\t2\tone\n42\tfrom LUA_PATH\n"
                                       "AC 02\t[1,2]\tnil\t2\n",
       "", "LUA_PATH='" + lib.string() + "/?.lua;;'"},
      {"lua '" + (tools / "parent.lua").string() + "' '" + (tools / "child.lua").string() + "'", 0, "child x",
       ""},
      {"lua '" + (tools / "fail.lua").string() + "'", 1, "", "broken on purpose\nstack traceback:"},
      {"lua '" + (tools / "fail.lua").string() + "'", 1, "", "in function 'inner'"},
      {"lua '" + (tools / "syntax.lua").string() + "'", 1, "", "syntax.lua:1:"},
      {"lua '" + (tools / "missing.lua").string() + "'", 1, "", "cannot open"},
      {"lua '" + (tools / "exit.lua").string() + "' 3", 3, "", ""},
      {"lua '" + (tools / "exit.lua").string() + "' true", 0, "", ""},
      {"lua", 2, "", "usage: korva lua <file> [args...]"},
      {"lua --frames 1 x.lua", 2, "", "unknown option '--frames'"},
      {"lua --help", 0, "usage: korva lua <file> [args...]", ""},
      {"help lua", 0, "arg[-1] the command that runs another script", ""},
      {"help", 0, "lua ", ""},
  };
  for (const Case& c : cases) {
    Result r = korva(c.args, elsewhere, c.env);
    EXPECT_EQ(r.code, c.code) << "korva " << c.args << "\n" << r.out << r.err;
    if (c.onStdout.empty())
      EXPECT_EQ(r.out, "") << "korva " << c.args;
    else
      EXPECT_TRUE(has(r.out, c.onStdout)) << "korva " << c.args << " stdout:\n" << r.out;
    if (c.onStderr.empty())
      EXPECT_EQ(r.err, "") << "korva " << c.args;
    else
      EXPECT_TRUE(has(r.err, c.onStderr)) << "korva " << c.args << " stderr:\n" << r.err;
  }
  Result piped = korva("lua - a", elsewhere, "", (tools / "stdin.lua").string());
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.out, "from stdin -");
}

// The suite's test_io re-runs the interpreter through arg[-1], so the whole suite runs through the command.
TEST(LuaCommand, PassesThePublicProtobufSuite) {
  const fs::path suite = peerSuite();
  if (suite.empty())
    GTEST_SKIP() << "the public suite (shared/peer/lua-protobuf) is not next to the source tree "
                    "and KORVA_PEER_DIR is not set: nothing to run";
  // It writes its scratch files into the current folder.
  const fs::path cwd = scratch() / "suite";
  fs::create_directories(cwd);
  Result r = korva("lua '" + (suite / "test.lua").string() + "' --verbose", cwd);
  std::printf("%s", r.out.c_str());
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "\nOK\n")) << r.out << r.err;
  EXPECT_FALSE(has(r.out, "FAIL") || has(r.out, "ERROR")) << r.out;
}

}  // namespace
}  // namespace korva::test
