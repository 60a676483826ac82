// The bus and the file functions as scripts see them.
#include <string>

#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "host/scriptlib/NotifySystem.h"
#include "host/scriptlib/wrap_CLuaFunction.h"
#include "host/scriptlib/wrap_NotifySystem.h"
#include "tests/binding/LuaTest.h"
#include "tests/host/scriptlib/TempDir.h"

namespace korva::host {
namespace {

// Runs each test in a Lua state that has the engine, the bus and the file functions bound. The bus
// is static and outlives that state, so its listeners must go before the state is torn down.
class ScriptLibLua : public binding::test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    binding::wrap_Engine(*state);
    wrap_NotifySystem(*state);
    wrap_CLuaFunction(*state);
  }
  void TearDown() override {
    NotifySystem::RemoveAll();  // listeners hold functions of this state
    LuaTest::TearDown();
    resetEngine();
  }
  // Runs code with `dir` bound to the test folder.
  std::string run(const std::string& code) { return runLua("local dir = '" + dir.path() + "'\n" + code); }

  // GoogleTest builds a new object of this class for each test, so no test sees another one's
  // files.
  test::TempDir dir;
};

// A fractional key is cut towards zero: 5.9 reaches key 5 and -5.9 reaches -5, where rounding down
// would give -6. HasListening with print is true because only the key counts. A function
// registered together with a table is called with that table as self, and it can be removed only
// by naming the same pair. Registering nil creates a key without listeners.
TEST_F(ScriptLibLua, BusDeliversScriptValuesAndComparesScriptFunctions) {
  EXPECT_EQ(run(R"(
    local got = {}
    local function f(v) got[#got + 1] = v == nil and 'nil' or v end
    local negative
    NotifySystem.Listening(5, f)
    NotifySystem.Listening(-5, function(v) negative = v end)
    NotifySystem.Send(5)
    NotifySystem.Send(5.9, 'x')
    NotifySystem.Send(-5.9, 'to -5')
    assert(#got == 2 and got[1] == 'nil' and got[2] == 'x', #got)
    assert(negative == 'to -5')
    assert(NotifySystem.HasListening(5) and NotifySystem.HasListening(5, print))

    local again = ({f = f}).f  -- another reference to the same function removes it
    NotifySystem.RemoveListening(5, again)
    assert(not NotifySystem.HasListening(5))
    NotifySystem.RemoveListening(5, f)  -- nothing left: no error

    local sent, seen = {}, nil
    NotifySystem.Listening(6, function(v) seen = v end)
    NotifySystem.Send(6, sent)
    assert(seen == sent)

    local obj = {n = 0}
    function obj:on(v) self.n = self.n + v end
    NotifySystem.Listening(7, obj.on, obj)
    NotifySystem.Send(7, 2)
    assert(obj.n == 2)
    NotifySystem.RemoveListening(7, obj.on)  -- without its table it is another listener
    assert(NotifySystem.HasListening(7))
    NotifySystem.RemoveListening(7, obj.on, obj)
    assert(not NotifySystem.HasListening(7))

    NotifySystem.RemoveMessage(6)
    NotifySystem.Listening(9, nil)  -- an entry without listeners
    assert(NotifySystem.HasListening(9))
    NotifySystem.Send(9, 1)
    NotifySystem.RemoveAll()
    assert(not NotifySystem.HasListening(9))
  )"),
            "");
}

// An error raised in a listener travels through Send into the pcall of the sending script, and the
// listener registered after it is not called. Arguments of the wrong type raise an error that
// names the bound function.
TEST_F(ScriptLibLua, ListenerErrorsReachTheSender) {
  EXPECT_EQ(run(R"(
    local later = false
    NotifySystem.Listening(8, function() error('listener failed') end)
    NotifySystem.Listening(8, function() later = true end)
    local ok, err = pcall(NotifySystem.Send, 8, 1)
    assert(not ok and err:find('listener failed'), err)
    assert(not later)
  )"),
            "");
  EXPECT_NE(
      runLua("NotifySystem.Listening(5, 42)").find("invalid arguments to method: NotifySystem.Listening"),
      std::string::npos);
  EXPECT_NE(runLua("NotifySystem.Send('five')").find("invalid arguments to method: NotifySystem.Send"),
            std::string::npos);
}

TEST_F(ScriptLibLua, HostSendersReachScriptListeners) {
  // received is a global because this script and the checking one below are separate chunks, which
  // do not share locals.
  EXPECT_EQ(run("received = {} NotifySystem.Listening(1004, function(v) received[#received + 1] = v end)"),
            "");
  struct Record : NotifyValue::Object {};
  NotifySystem::Send(1004, "{\"adType\":1}");
  NotifySystem::Send(1004, 3);
  // The listener is called with nil, and assigning nil at the next index adds no element. That is
  // why the check below still finds a length of 2.
  NotifySystem::Send(1004, std::make_shared<Record>());  // not a script value: nil
  EXPECT_EQ(run("assert(#received == 2 and received[1] == '{\"adType\":1}' and received[2] == 3)"), "");
}

TEST_F(ScriptLibLua, FileFunctionsRaiseScriptErrors) {
  // Each row pairs a line of script with a part of the error it must raise. The file functions
  // throw in C++, and here the failure has to arrive as a script error with its message kept.
  binding::test::LuaCase cases[] = {
      {"CLuaFunction.FileReadAllText(dir .. '/missing')", "Failed to read file '"},
      {"CLuaFunction.WriteAllText(dir .. '/no/such/a.txt', 'x')", "Failed to write file '"},
      {"CLuaFunction.ConvertStrToInt10('zz')", "Failed to parse hexadecimal number 'zz'"},
      {"CLuaFunction.UnicodeToString('uu0041')", "Failed to parse character code"},
      {"CLuaFunction.CreateFileStream(dir .. '/missing', 3, 1)", "Failed to open file stream '"},
      {"CLuaFunction.InstallAPK('/sdcard/a.apk')", "no Android activity exists"},
      {"CLuaFunction.FileExists({})", "invalid arguments to method: CLuaFunction.FileExists"},
  };
  for (const auto& c : cases) {
    std::string error = run(c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.code << "\n" << error;
  }
  // The record gives a name length of 01 and the name a, then a data length whose last character
  // is no hexadecimal digit.
  test::writeFile(dir / "bad.pkg", "01a0000000g");
  EXPECT_NE(run("CLuaFunction.UnpackUpdateFile(dir .. '/bad.pkg', dir .. '/out')")
                .find("record at offset 0: the data length '0000000g' is not eight hexadecimal digits"),
            std::string::npos);
}

// The strings with a zero byte inside show that file contents cross between Lua and C++ with their
// full length. GetAllFiles finds 2 files because it also looks into the sub-folder b. FFFFFFFF
// becomes -1, as in a signed 32-bit integer, and splitting 'a,,b' keeps the empty middle part. XML
// text comes back as Lua source, which loadstring turns into a table; the XML comment is not among
// its child nodes.
TEST_F(ScriptLibLua, FileFunctionsWorkFromScripts) {
  std::vector<std::string> logged;
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType) { logged.push_back(m); });
  EXPECT_EQ(run(R"(
    CLuaFunction.CreateDirectory(dir .. '/a/b')
    assert(CLuaFunction.DirectoryExists(dir .. '/a/b'))
    CLuaFunction.WriteAllText(dir .. '/a/t.txt', 'hi')
    CLuaFunction.WriteAllBytes(dir .. '/a/b/bin', 'x\0y')
    assert(CLuaFunction.FileReadAllText(dir .. '/a/t.txt') == 'hi')
    assert(CLuaFunction.ReadByteFile(dir .. '/a/b/bin') == 'x\0y')
    assert(#CLuaFunction.GetAllFiles(dir .. '/a') == 2)
    assert(CLuaFunction.GetDirectoryName(dir .. '/a/t.txt') == dir .. '/a')
    assert(CLuaFunction.CreateByteArr(3) == '\0\0\0')

    local s = CLuaFunction.CreateFileStream(dir .. '/s.bin', 2, 3)
    s:Write('abcdef')
    s.Position = 2
    assert(s:Read(2) == 'cd' and s.Position == 4 and s.Length == 6)
    s:Close()

    local parts = CLuaFunction.GetSplitResult('a,,b', ',')
    assert(#parts == 3 and parts[1] == 'a' and parts[2] == '' and parts[3] == 'b')
    assert(CLuaFunction.ConvertStrToInt10('ff') == 255 and CLuaFunction.ConvertStrToInt10('FFFFFFFF') == -1)
    assert(CLuaFunction.UnicodeToString(CLuaFunction.StringToUnicode('AB')) == 'AB')
    assert(CLuaFunction.StringToUnicode('AB') == 'u0041u0042')
    assert(CLuaFunction.floatIsNaN(0 / 0) and not CLuaFunction.floatIsNaN(1))
    assert(CLuaFunction.LoadTexture(dir .. '/none.png', 2, 2) == nil)
    assert(CLuaFunction.LoadXml('config/none') == '')
    assert(CLuaFunction.New() ~= nil)

    local t = loadstring('return ' .. CLuaFunction.LoadXmlForText('<r a="1"><c>x</c><!-- no --></r>'))()
    assert(t.Name == 'r' and t.Attributes.a == '1' and #t.ChildNodes == 1)
    assert(t.ChildNodes[1].Name == 'c' and t.ChildNodes[1].InnerText == 'x' and t.InnerText == '')

    CLuaFunction.Log({})
    CLuaFunction.LogWarning(42)
    CLuaFunction.LogError(nil)
  )"),
            "");
  // Unsubscribes before the ASSERT below, which could leave the test early while the listener
  // still refers to the local vector.
  Log::unsubscribe(id);
  ASSERT_GE(logged.size(), 3u);
  // Only the last three messages are compared, so anything logged earlier in the script does not
  // matter. The table's address differs between runs, hence the check of the prefix alone.
  EXPECT_EQ(logged[logged.size() - 3].rfind("table: ", 0), 0u);
  EXPECT_EQ(logged[logged.size() - 2], "42");
  EXPECT_EQ(logged.back(), "nil");
}

}  // namespace
}  // namespace korva::host
