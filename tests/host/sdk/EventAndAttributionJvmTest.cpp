// The event and attribution bridges and the activity calls against their Java stand-ins.
#include "engine/core/Application.h"
#include "host/scriptlib/CLuaFunction.h"
#include "host/scriptlib/GameActivity.h"
#include "host/scriptlib/MiscUtils.h"
#include "host/sdk/JavaBridges.h"
#include "tests/host/sdk/SdkJvmFixture.h"

namespace korva::test {
namespace {

using host::AdjustManager;
using host::qnAdSdk;
using host::qnEventSdk;

using EventBridge = SdkJvmTest;

// Checks the event, attribution and activity bridges by what their Java side has recorded.
// events() reads the event record, where a call is one entry with its values joined by |. The
// fixture clears that record and the bridges' static state before each test, so the full lists
// compared here hold just the test's own calls. Attribution reports come back on SDK threads and
// need pumpUntil before they can be checked.
std::vector<std::string> events() {
  return JavaClass("com.qngame.qneventmod.qnEventSdk").callStatic<std::vector<std::string>>("recorded");
}

// The switch on qnAdSdk also gates qnEventSdk::Initialize, and a blocked call leaves initd false,
// so a later one can still run. eventDomain has to be set before that call, which passes it to
// initSdk. 1 << 40 arrives as 1099511627776, more than 32 bits can hold, and empty strings keep
// their places, as in shop|buy||0|.
TEST_F(EventBridge, EventsReachTheSdkWithTheirFiveValuesAndInitialiseOnce) {
  // Tracked before Initialize: still forwarded once the SDK is found.
  qnEventSdk::trackEvent("battle", "win", "level 3", int64_t(1) << 40, "战斗");
  qnAdSdk::QnAdNeedPlaySwitch = false;
  qnEventSdk::Initialize();
  EXPECT_FALSE(qnEventSdk::initd);
  qnAdSdk::QnAdNeedPlaySwitch = true;
  qnEventSdk::eventDomain = "https://events.example.net";
  qnEventSdk::Initialize();
  qnEventSdk::Initialize();
  qnEventSdk::setUserId(-42);
  qnEventSdk::trackEventNow("shop", "buy", "", 0, "");
  EXPECT_EQ(qnEventSdk::GetAndroidDeviceId(), "a1b2c3d4e5f60718");
  EXPECT_EQ(events(), (std::vector<std::string>{"trackEvent|battle|win|level 3|1099511627776|战斗",
                                                "initSdk|https://events.example.net", "setUserId|-42",
                                                "trackEventNow|shop|buy||0|"}));
}

// initd becomes true even though the lookup failed, so the second Initialize sends no initSdk
// although the SDK can be found by then.
TEST_F(EventBridge, WithoutTheSdkInitializeIsNotRetriedAndTheDeviceIdIsMissing) {
  JavaClass("com.qngame.qnbasemod.SdkWrapper").callStatic("setHidden", true);
  qnEventSdk::Initialize();
  EXPECT_TRUE(qnEventSdk::initd);
  EXPECT_EQ(qnEventSdk::GetAndroidDeviceId(), std::nullopt);
  JavaClass("com.qngame.qnbasemod.SdkWrapper").callStatic("setHidden", false);
  qnEventSdk::Initialize();
  EXPECT_TRUE(events().empty());
}

TEST_F(EventBridge, AttributionStartsWithTheLoadingEventsCallbackParameters) {
  Application::s.version = "1.2.3";
  AdjustManager::applySettings(R"({"adjustAppToken": "abcdefgh1234", "adjustEventToken.GameLoadingEvent": "gl0001",
                                   "adjustEventToken.NoviceGuide1004_2": "ng0008"})");
  AdjustManager::AdjustInit();
  std::vector<std::string> recorded = strings("com.adjust.sdk.Adjust", "recorded");
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0], "onCreate|abcdefgh1234|production|SUPPRESS");
  std::string track = recorded[1];
  std::string expectedStart = "trackEvent|gl0001|TrackTime=";
  ASSERT_EQ(track.rfind(expectedStart, 0), 0u) << track;
  // The time differs from run to run and is cut out: the search starts after the 28 characters of
  // expectedStart, past the two separators inside it, and finds the one that ends the time.
  std::string rest = track.substr(track.find('|', expectedStart.size()));
  EXPECT_EQ(rest, "|Deviceid=a1b2c3d4e5f60718|DeviceType=" + host::MiscUtils::GetAndroidDeviceType() +
                      "|CreateTime=null|ClientEnvironment=Android|BuildVersion=1.2.3|RoleLevel=null|CityLevel=null");
  // The SDK reports the session and the event on its own threads; the reports are logged on the main thread.
  ASSERT_TRUE(pumpUntil([this] { return logged("Event tracked successfully!") && logged("Session tracked successfully!"); }))
      << allLogs();
  EXPECT_TRUE(logged("info: EventToken: gl0001"));
  EXPECT_TRUE(logged("info: JsonResponse: {\"tracked\":true}"));
  for (const Line& l : logs)
    if (l.text.find("tracked successfully") != std::string::npos) {
      EXPECT_TRUE(l.onMainThread);
    }

  AdjustManager::AdjustTrackEventByNoviceCheckEventEnum("NoviceGuide1004_2", R"({"a": "x", "b": 5})");
  EXPECT_EQ(strings("com.adjust.sdk.Adjust", "recorded").back(), "trackEvent|ng0008|a=x|b=5");
}

// installActivityBridges has to run before the calls that go through Java. A single telephony
// number is returned as it is, two are joined with a comma.
TEST_F(EventBridge, InstallApkAndTelephonyIdentifiersGoThroughTheActivity) {
  host::installActivityBridges();
  host::CLuaFunction::InstallAPK("/sdcard/Download/game-1.2.apk");
  EXPECT_EQ(strings("com.qngame.game.GameActivity", "installed"),
            (std::vector<std::string>{"/sdcard/Download/game-1.2.apk"}));
  EXPECT_TRUE(logged("info: 开始安装新包"));

  JavaClass phone("com.qngame.game.TelephonyService");
  EXPECT_EQ(host::MiscUtils::GetDeviceIMEI_IDFA(), "861234567890123");
  phone.callStatic("setImeis", "860000000000000", "860000000000001");
  EXPECT_EQ(host::MiscUtils::GetDeviceIMEI_IDFA(), "860000000000000,860000000000001");
  phone.callStatic("setDenied", true);  // a SecurityException in Java gives the empty text
  EXPECT_EQ(host::MiscUtils::GetDeviceIMEI_IDFA(), "");
  phone.callStatic("setDenied", false);
  // The numbers, the current activity and the telephony reader are not covered by the fixture's
  // reset(), so the test puts them back itself.
  phone.callStatic("setImeis", "861234567890123", JavaObject());
  host::setCurrentGameActivity(nullptr);
  host::MiscUtils::setTelephonyReader({});
}

}  // namespace
}  // namespace korva::test
