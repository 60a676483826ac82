// The SDK bridges in a process without a JVM: every call is skipped silently and answered with its default,
// and the scripts see every registered class, constant and enumeration.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "host/scriptlib/NotifySystem.h"
#include "host/scriptlib/wrap_NotifySystem.h"
#include "host/sdk/AdInfo.h"
#include "host/sdk/AdjustManager.h"
#include "host/sdk/qnAdSdk.h"
#include "host/sdk/qnEventSdk.h"
#include "host/sdk/wrap_AdEnums.h"
#include "host/sdk/wrap_AdjustEnums.h"
#include "host/sdk/wrap_AdjustManager.h"
#include "host/sdk/wrap_qnAdCallback.h"
#include "host/sdk/wrap_qnAdSdk.h"
#include "host/sdk/wrap_qnEventSdk.h"
#include "tests/binding/LuaTest.h"

namespace korva::host {
namespace {

// Runs Lua scripts against the registered bridges and checks the results from both sides: asserts
// inside the script, and captured log messages and static members in C++. SetUp registers the
// wrappers on a Lua state, and scripts then reach the same static switches and fields that the C++
// checks read. Because that state and the notification listeners are shared by the whole process,
// TearDown clears them after each test.
class SdkStub : public binding::test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    binding::wrap_Engine(*state);
    wrap_NotifySystem(*state);
    wrap_qnAdSdk(*state);
    wrap_qnEventSdk(*state);
    wrap_qnAdCallback(*state);
    wrap_AdjustManager(*state);
    wrap_AdEnums(*state);
    wrap_AdjustEnums(*state);
    // Subscribing after the wrappers are registered keeps anything logged during registration out
    // of logs. Only the message is stored, without its type.
    m_log = Log::subscribe([this](const std::string& m, const std::string&, LogType) { logs.push_back(m); });
    Log::setEcho(false);
  }
  void TearDown() override {
    Log::unsubscribe(m_log);
    Log::setEcho(true);
    // Listeners added by a script refer to Lua functions, so they are dropped before
    // LuaTest::TearDown ends the fixture's Lua side.
    NotifySystem::RemoveAll();
    qnAdSdk::resetForTests();
    qnEventSdk::resetForTests();
    AdjustManager::resetForTests();
    LuaTest::TearDown();
    resetEngine();
  }
  std::vector<std::string> logs;

 private:
  int m_log = 0;
};

// 1004 is AdCallbackIdEnum.AdVideoCompleteCallBack, so the listener would hear a finished video.
// It must stay registered yet unheard: a skipped playAd may not pretend that an ad was watched.
// The defaults seen here are false for isAdLoaded and nil for the device id.
TEST_F(SdkStub, EveryCallIsSkippedSilentlyAndAnsweredWithItsDefault) {
  EXPECT_LUA(R"(
    local heard = false
    NotifySystem.Listening(1004, function() heard = true end)
    qnAdSdk.Initialize()
    assert(qnAdSdk.isAdLoaded(1) == false)
    qnAdSdk.preloadAd(1, 1001)
    qnAdSdk.playAd(1, 1001)
    qnAdSdk.loadNative(1, 1003)
    qnAdSdk.hideNative()
    qnAdSdk.setUserId('u1')
    qnEventSdk.Initialize()
    qnEventSdk.trackEvent('c', 'a', 'l', 5, 'm')
    assert(qnEventSdk.GetAndroidDeviceId() == nil)
    assert(not heard and NotifySystem.HasListening(1004))
  )");
  // Only Initialize's two info lines are logged.
  EXPECT_EQ(logs, (std::vector<std::string>{"初始化", "KORVA_ANDROID  QNSDK init begin "}));
}

TEST_F(SdkStub, SwitchesGateInitialisationOnly) {
  EXPECT_LUA(R"(
    assert(qnAdSdk.QnAdNeedPlaySwitch == true and qnAdSdk.adbranch == 'CN_AD')
    qnAdSdk.QnAdNeedPlaySwitch = false
    qnAdSdk.adbranch = 'GLOBAL'
    qnAdSdk.Initialize()
    qnEventSdk.Initialize()
    AdjustManager.AdjustSwitch = false
    AdjustManager.AdjustInit()
  )");
  // The streamed logs.front() is evaluated only when the expectation fails, that is when logs has
  // an entry, so it is not called on an empty vector.
  EXPECT_TRUE(logs.empty()) << logs.front();
  EXPECT_FALSE(qnEventSdk::initd);
  // The value written by the script shows up in the C++ static, so the binding writes through and
  // keeps no copy of its own.
  EXPECT_EQ(qnAdSdk::adbranch, "GLOBAL");
  // qnEventSdk has no switch of its own in this test: turning on the one in qnAdSdk is enough for
  // its Initialize to set initd. The earlier refused call does not block a later one.
  qnAdSdk::QnAdNeedPlaySwitch = true;
  qnEventSdk::Initialize();
  EXPECT_TRUE(qnEventSdk::initd) << "initialised once the switch is on";
  EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST_F(SdkStub, ScriptsSeeTheConstantsEnumerationsAndProviderNames) {
  // Each pair is a script and the error text it must raise; an empty text means that it must run
  // without error. AdProviderName falls back to the number as text, so 46 gives '46' and -1 gives
  // '-1', but 0 has the name 'none'. The last rows show that assigning to a constant, exceptions
  // thrown in C++ and arguments of the wrong type all reach the script as Lua errors.
  expectCases({
      {"assert(qnAdSdk.AD_PROVIDER_TYPE_ADMOB == 28 and qnAdSdk.AD_PROVIDER_TYPE_KORVA_ADS_VIDEO == 327)", ""},
      {"assert(qnAdSdk.AD_OFFER_ID_MIRUX == 106 and qnAdSdk.AD_PROVIDER_MOPUBNATIVE_SOW == 106)", ""},
      {"assert(qnAdSdk.AdProviderName(48) == 'Motive' and qnAdSdk.AdProviderName(46) == '46')", ""},
      {"assert(qnAdSdk.AdProviderName(-1) == '-1' and qnAdSdk.AdProviderName(112) == 'MopubNative')", ""},
      {"assert(qnAdSdk.AdProviderName(51) == '51' and qnAdSdk.AdProviderName(0) == 'none')", ""},
      {"assert(AdTypeEnum.Ad_Video:ToInt() == 1 and AdTypeEnum.IntToEnum(2) == AdTypeEnum.Ad_Insert)", ""},
      {"assert(AdPosIdEnum.Video_DiamondStoreViewGetDiamond:ToInt() == 1004)", ""},
      {"assert(AdCallbackIdEnum.AdVideoCompleteCallBack:ToInt() == 1004)", ""},
      {"assert(AdCallbackIdEnum.AdInsertAdCachedCallback:ToInt() == 2003)", ""},
      {"assert(AdjustTrackEventEnum.BottomSwitchClickEvent:ToInt() == 13)", ""},
      {"assert(AdjustJsonKeyEnum.AdClickInterva:ToInt() == 0 and AdjustJsonKeyEnum.CityLevel:ToInt() == 9)", ""},
      {"assert(qnAdSdk.New() and qnEventSdk.New() and AdjustManager.New())", ""},
      {"qnAdSdk.AD_PROVIDER_TYPE_ADMOB = 1", "read-only"},
      {"AdjustManager.AdjustTrackEventByCallbackParameter(AdjustTrackEventEnum.AdPlayEvent, '[1]')",
       "JsonValue is not a JSON object"},
      {"AdjustManager.AdjustTrackEventByNoviceCheckEventEnum('noviceguide1004_2', '{}')",
       "names no AdjustNoviceCheckEventEnum value"},
      {"qnAdSdk.playAd('x', 1)", "invalid arguments to method: qnAdSdk.playAd"},
  });
}

// A missing placement id prints as nothing after its colon, and an unlisted provider number such
// as -3 is printed as it is.
TEST_F(SdkStub, AdInfoTextForm) {
  EXPECT_EQ((AdInfo{1, 28, "abc"}.ToString()), "{adType:1,adProviderType:28,adPlacementId:abc}");
  EXPECT_EQ((AdInfo{0, -3, std::nullopt}.ToString()), "{adType:0,adProviderType:-3,adPlacementId:}");
}

}  // namespace
}  // namespace korva::host
