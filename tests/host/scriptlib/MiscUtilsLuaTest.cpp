// MiscUtils as scripts call it.
#include <cstdlib>
#include <ctime>

#include "binding/engine/EngineWraps.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/frame/Player.h"
#include "engine/render/ParticleSystem.h"
#include "host/scriptlib/wrap_MiscUtils.h"
#include "tests/binding/LuaTest.h"

namespace korva::host {
namespace {

// Calls MiscUtils from Lua to check how arguments and results cross the binding and which message
// a failing call raises. The fixture resets the engine, fixes the time zone to UTC, and binds the
// engine types as well as MiscUtils, since the scripts use both. Three tests are tables pairing a
// script with an expected error text, where an empty text means that the script must succeed. The
// delayed-call test instead alternates between script chunks and player steps on one Lua state.
class LuaHost : public Behaviour {
  KORVA_OBJECT(LuaHost, Behaviour)
};

class MiscUtilsLua : public binding::test::LuaTest {
 protected:
  void SetUp() override {
    resetEngine();
    ComponentRegistry::add<LuaHost>();
    // An unset zone is not the same as an empty one, so a value is kept only if there was one;
    // teardown then restores it or removes the variable.
    if (const char* tz = std::getenv("TZ")) oldTz = tz;
    // The date rows compare fixed clock texts, which would shift with the zone of the machine.
    // tzset makes the C library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    LuaTest::SetUp();
    binding::wrap_Engine(*state);
    wrap_MiscUtils(*state);
  }
  void TearDown() override {
    // The Lua side is torn down before the engine reset, so scripts are finished when the engine
    // objects go.
    LuaTest::TearDown();
    resetEngine();
    if (oldTz)
      setenv("TZ", oldTz->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> oldTz;
};

TEST_F(MiscUtilsLua, TextsDigestsAndEncodings) {
  // Empty input is not treated alike everywhere: hashing or encoding an empty text gives nil,
  // while decoding one gives an empty string. In the UTF-16LE row 'a' becomes the two bytes 61 00,
  // hence YQA= with one padding sign. 'Zm9' fails because its three characters are not a full
  // group of four. One character encrypted with AES decodes to 16 bytes, a whole padded block. The
  // last row is turned down while matching arguments, before any conversion.
  expectCases({
      {"assert(MiscUtils.NumToString(1205) == '一千二百零五')", ""},
      {"MiscUtils.NumToString(100000)", "Failed to convert number '100000'"},
      {"assert(MiscUtils.GetStringLengthByGBK('abc中文') == 7 and MiscUtils.GetStringLengthByGBK(nil) == 0)",
       ""},
      {"assert(MiscUtils.ReduceStringToLength('abcdefghij', 6) == 'abcd...')", ""},
      {"assert(MiscUtils.ReduceStringToLength('abcdefghij', 6, '~') == 'abcd~')", ""},
      {"assert(#MiscUtils.GetRandomString(12) == 12)", ""},
      {"assert(MiscUtils.GetMd5Hash('abc') == '900150983cd24fb0d6963f7d28e17f72')", ""},
      {"assert(MiscUtils.GetMd5Hash('') == nil and MiscUtils.GetMd5Hash(nil) == nil)", ""},
      {"assert(MiscUtils.GetSha1Hash('abc') == 'a9993e364706816aba3e25717850c26c9cd0d89d')", ""},
      {"assert(MiscUtils.GetMD5HashFromFile('/no/such/file') == nil and MiscUtils.GetMD5HashFromFile(nil) == "
       "nil)",
       ""},
      // (encoding name, text) or bytes, which cross as Lua strings.
      {"assert(MiscUtils.EncodeBase64('UTF-8', 'foobar') == 'Zm9vYmFy')", ""},
      {"assert(MiscUtils.EncodeBase64('fo') == 'Zm8=' and MiscUtils.EncodeBase64('') == nil)", ""},
      {"assert(MiscUtils.EncodeBase64('UTF-16LE', 'a') == 'YQA=')", ""},
      {"MiscUtils.EncodeBase64('GBK', 'a')", "Failed to find text encoding 'GBK'"},
      {"assert(MiscUtils.DecodeBase64('UTF-8', 'Zm9vYg==') == 'foob' and MiscUtils.DecodeBase64('UTF-8', '') "
       "== '')",
       ""},
      {"assert(MiscUtils.DecodeBase64ToBytes('AP8=') == '\\0\\255')", ""},
      {"MiscUtils.DecodeBase64ToBytes('Zm9')", "Failed to decode Base64 'Zm9'"},
      {"assert(MiscUtils.AesEncrypt(nil, '0123456789abcdef') == nil)", ""},
      {"assert(#MiscUtils.DecodeBase64ToBytes(MiscUtils.AesEncrypt('x', '0123456789abcdef')) == 16)", ""},
      {"MiscUtils.AesEncrypt('x', 'short')", "the key is 5 bytes"},
      {"MiscUtils.RSAEncrypt('x', '***')", "Failed to read RSA key"},
      {"assert(MiscUtils.RSAEncrypt('', 'AQAB') == nil)", ""},
      {"MiscUtils.NumToString('ten')", "invalid arguments to method: MiscUtils.NumToString"},
  });
}

TEST_F(MiscUtilsLua, DateTimesAndPlatformFacts) {
  // 1700000000123 splits into 1700000000 seconds and 123 milliseconds, and under UTC no offset is
  // added in either direction. Rows for the device model, MAC address and IP check only the type,
  // because this fixture sets no fake device.
  expectCases({
      {R"lua(
        local t = MiscUtils.TimestampInMillisecondsToDateTime(1700000000123)
        assert(t:ToString() == '2023-11-14 22:13:20' and t.Year == 2023 and t.Millisecond == 123)
        assert(MiscUtils.DateTimeToTimestampInMilliseconds(t) == 1700000000123)
        assert(MiscUtils.DateTimeToTimestampInSeconds(DateTime.New(1970, 1, 1, 0, 0, 10)) == 10)
        assert(MiscUtils.TimestampInSecondsToDateTime(0):Equals(DateTime.New(1970, 1, 1)))
        assert(tonumber(MiscUtils.GetTimeStamp()) > 1700000000)
      )lua",
       ""},
      {"DateTime.New(2023, 2, 29)", "not a valid calendar date"},
      {"assert(MiscUtils.GetCurrentPlatform() == 'Android' and MiscUtils.GetMillionFromByte(1572864) == 1.5)",
       ""},
      {"assert(type(MiscUtils.GetAndroidDeviceType()) == 'string' and type(MiscUtils.IsNetworkConnecting()) "
       "== 'boolean')",
       ""},
      {"assert(type(MiscUtils.GetDeviceMacAddress()) == 'string' and MiscUtils.GetDeviceIMEI_IDFA() == '')",
       ""},
      {"assert(type(MiscUtils.GetIP(1)) == 'string')", ""},
      {"MiscUtils.GetIP(3)", "Failed to read IP address of type '3'"},
      {"assert(MiscUtils.GetBuildVersion() == Application.version)", ""},
  });
}

TEST_F(MiscUtilsLua, ParticleStartColour) {
  // The scripts find these objects by name. The one called plain gets no particle system, so that
  // it can trigger the error row.
  GameObject* fx = GameObject::Create("fx");
  auto* particles = fx->AddComponent<ParticleSystem>();
  GameObject::Create("plain");
  expectCases({
      {"MiscUtils.SetParticleSystemStartColor(GameObject.Find('fx'), Color.New(1, 0, 0, 0.5))", ""},
      {"MiscUtils.SetParticleSystemStartColor(GameObject.Find('plain'), Color.New(1, 0, 0))",
       "There is no 'ParticleSystem' attached to the \"plain\" game object"},
  });
  // Reads the colour back on the C++ side; the alpha of 0.5 shows that the fourth component
  // crosses too.
  EXPECT_EQ(particles->startColor(), Color(1, 0, 0, 0.5f));
}

TEST_F(MiscUtilsLua, DelayedCallsRunOnTheComponentsRoutines) {
  Player player{std::make_unique<ManualClock>()};
  // These variables are Lua globals, so the later chunks still see them. The callbacks add 1, 10
  // and 100, which lets one sum tell which of them ran.
  EXPECT_LUA(R"lua(
    host = GameObject.New('host'):AddComponent('LuaHost')
    calls = 0
    MiscUtils.InvokeForUnrealTime(host, function() calls = calls + 1 end, 0)
    assert(calls == 1, 'a delay of 0 calls at once')
    later = MiscUtils.InvokeForUnrealTime(host, function() calls = calls + 10 end, 1)
    stopped = MiscUtils.InvokeForRealTime(host, function() calls = calls + 100 end, 1)
    assert(later.running and stopped.running)
    stopped:Stop()
  )lua");
  // Three steps reach 0.75 of the 1 second delay and the next one completes it, taking calls from
  // 1 to 11. Had the stopped call run as well, the sum would be 111.
  for (int i = 0; i < 3; ++i) player.step(0.25);
  EXPECT_LUA("assert(calls == 1 and later.running)");
  player.step(0.25);
  EXPECT_LUA("assert(calls == 11 and not later.running and not stopped.running)");
  // A nil component must surface as an error in the script, not as a call that silently never
  // comes.
  EXPECT_NE(runLua("MiscUtils.InvokeForRealTime(nil, function() end, 1)")
                .find("Failed to start delayed call: the component is missing"),
            std::string::npos);
}

}  // namespace
}  // namespace korva::host
