// The ad bridge against the stand-in ad SDK: the calls it makes, the callback table, and callbacks from
// the SDK's threads arriving on the main thread in order.
#include "host/sdk/qnAdSdkAnd.h"
#include "tests/host/sdk/SdkJvmFixture.h"

namespace korva::test {
namespace {

using host::NotifySystem;
using host::NotifyValue;
using host::qnAdSdk;

using AdBridge = SdkJvmTest;

// Drives the ad bridge in both directions. Outgoing calls on qnAdSdk are compared with the list
// the Java class records, which adCalls() reads back; incoming callbacks are raised on the Java
// object in qnAdSdkAnd::_sdk and checked through NotifySystem listeners and captured log lines.
// Initialize comes before a callback is raised, since the tests take _sdk after it. Callbacks
// arrive through the main-thread queue, so a test pumps that queue before it looks at their
// effects.
std::vector<std::string> adCalls() {
  return JavaClass("com.qngame.qnadmod.qnAdSdk").callStatic<std::vector<std::string>>("calls");
}

// The record shows loadNative(1, 1003) reaching Java as loadNative(1003,1), with its arguments
// swapped, while preloadAd(1, 1002) keeps its order. The wait for onAdCached must precede the
// second isAdLoaded, which is expected to have turned true.
TEST_F(AdBridge, CallsReachTheSdkWithTheirArgumentsInOrder) {
  qnAdSdk::Initialize();
  EXPECT_FALSE(qnAdSdk::isAdLoaded(1));
  qnAdSdk::loadNative(1, 1003);
  qnAdSdk::hideNative();
  qnAdSdk::preloadAd(1, 1002);
  ASSERT_TRUE(pumpUntil([this] { return logged("onAdCached type:1"); }));
  EXPECT_TRUE(qnAdSdk::isAdLoaded(1));
  EXPECT_EQ(adCalls(), (std::vector<std::string>{"setCallback", "initSdk(6001,false)", "isAdLoaded(1)",
                                                 "loadNative(1003,1)", "hideNative", "preloadAd(1,1002)",
                                                 "isAdLoaded(1)"}))
      << "the SDK is found once and given one callback object";
  EXPECT_TRUE(logged("info: findADSdk"));
  EXPECT_TRUE(logged("error: preloadAd_______adpos___1002"));
}

// Comparing the whole log shows that Initialize writes its two opening lines and nothing about the
// failed lookup, and that playAd and isAdLoaded add nothing.
TEST_F(AdBridge, WithoutTheSdkClassEveryCallIsSkippedSilently) {
  JavaClass("com.qngame.qnbasemod.SdkWrapper").callStatic("setHidden", true);
  qnAdSdk::Initialize();
  qnAdSdk::playAd(1, 1001);
  EXPECT_FALSE(qnAdSdk::isAdLoaded(1));
  EXPECT_TRUE(adCalls().empty());
  EXPECT_EQ(allLogs(), "info: 初始化\ninfo: KORVA_ANDROID  QNSDK init begin \n");
  // The lookup is tried again on the next operation.
  JavaClass("com.qngame.qnbasemod.SdkWrapper").callStatic("setHidden", false);
  qnAdSdk::hideNative();
  // The late lookup registers the callback object but does not replay the earlier Initialize, so
  // there is no initSdk entry.
  EXPECT_EQ(adCalls(), (std::vector<std::string>{"setCallback", "hideNative"}));
}

// A row lists the messages in sending order: onAdCached with type 1 sends 1003 and then 3001,
// onAdShowing with type 0 sends none. The logs pile up over the loop, so logLine must be text that
// no earlier row has logged, or the wait would end at once.
TEST_F(AdBridge, EachCallbackSendsItsMessagesOnceAndRemovesTheirListeners) {
  struct Case {
    const char* callback;
    int type;
    std::vector<std::pair<int, NotifyValue>> sent;
    std::string logLine;
  };
  const std::string video = "{adType:1,adProviderType:28,adPlacementId:pos-1}";
  const std::string insert = "{adType:2,adProviderType:28,adPlacementId:pos-2}";
  const Case cases[] = {
      {"onAdCached", 1, {{1003, video}, {3001, video}}, "qn ad qnAdCallback onAdCached type:1,adInfo="},
      {"onAdCached", 2, {{2003, insert}, {3001, insert}}, "onAdCached type:2"},
      {"onAdShowing", 0, {}, "qn ad qnAdCallback onAdShowing type:0,adInfo={adType:0,"},
      {"onAdShowing", 2, {{2001, insert}}, "onAdShowing type:2"},
      {"onAdClosed", 1, {{1002, video}}, "onAdClosed type:1"},
      {"onAdComplete", 1, {{1004, video}}, "qn ad qnAdCallback onAdComplete adInfo:" + video},
      {"onAdClick", 2, {{2005, insert}}, "qn ad qnAdCallback adclick adInfo="},
      {"onAdStartLoading", 5, {{3003, "{adType:5,adProviderType:28,adPlacementId:pos-5}"}}, "onAdStartLoading adInfo="},
      {"onAdPlayError", 1, {{3004, video}}, "qn ad qnAdCallback onAdPlayError adInfo="},
      {"onAdLoadError", 1, {{3002, "no fill 1"}}, "qn ad qnAdCallback onAdLoadError errorMsg=no fill 1"},
      {"onNativeLoadFailed", 3, {{4002, "no native 3"}}, "native onNativeLoadFailed errorMsg=no native 3"},
      // The provider number travels as a number, not as text.
      {"onNativeLoadSuccess", 1, {{4001, 28}}, "native onNativeLoadSuccess adName=n,adType=1,adTitle=t,adProviderType=28"},
      {"onNativeClick", 7, {{4003, 7}}, "native onNativeClick adType=7"},
      {"onNativeImpression", 7, {{4004, 7}}, "native onNativeImpression adType=7"},
  };
  qnAdSdk::Initialize();
  JavaObject sdk = host::qnAdSdkAnd::_sdk;
  ASSERT_TRUE(sdk);
  // No row expects 1001, 1005, 2002 or 2004; listening to them too makes a wrongly sent one show
  // up in got.
  const int messages[] = {1001, 1002, 1003, 1004, 1005, 2001, 2002, 2003, 2004, 2005,
                          3001, 3002, 3003, 3004, 4001, 4002, 4003, 4004};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.callback) + " " + std::to_string(c.type));
    std::vector<std::pair<int, NotifyValue>> got;
    for (int m : messages)
      NotifySystem::Listening(m, [&got, m](const NotifyValue& v) {
        EXPECT_TRUE(MainThread::isMainThread());
        got.emplace_back(m, v);
      });
    sdk.call("raise", std::string(c.callback), c.type);
    ASSERT_TRUE(pumpUntil([&] { return logged(c.logLine); })) << allLogs();
    EXPECT_EQ(got, c.sent);
    for (const auto& [m, v] : c.sent) EXPECT_FALSE(NotifySystem::HasListening(m)) << m;
    // Listeners whose message was not sent are still registered and refer to got, so they must go
    // before got leaves scope.
    NotifySystem::RemoveAll();
  }
}

TEST_F(AdBridge, TenThousandCallbacksFromFourSdkThreadsArriveOnTheMainThreadOnceAndInOrder) {
  qnAdSdk::Initialize();
  // The stand-in raises onAdStartLoading with provider = thread and placement "<thread>:<sequence>".
  host::qnAdSdkAnd::_sdk.call("burst", 4, 2500);
  auto arrived = [this] {
    std::lock_guard lock(m_mutex);
    size_t n = 0;
    for (const auto& l : logs) n += l.text.find("onAdStartLoading") != std::string::npos;
    return n;
  };
  ASSERT_TRUE(pumpUntil([&] { return arrived() == 10000; })) << arrived();
  // The wait ends at 10000, so one more drain lets a surplus callback in before the exact count is
  // checked.
  MainThread::drain();
  std::vector<int> next(4, 0);
  size_t seen = 0;
  for (const Line& l : logs) {
    if (l.text.find("onAdStartLoading") == std::string::npos) continue;
    ++seen;
    EXPECT_TRUE(l.onMainThread);
    int thread = 0, sequence = 0;
    // The thread comes from adProviderType, and %*d skips its repeat in the placement, so two
    // values are converted: provider 2 with placement 2:17 gives thread 2, sequence 17.
    ASSERT_EQ(std::sscanf(l.text.c_str(), "info: qn ad qnAdCallback onAdStartLoading adInfo={adType:1,adProviderType:%d,adPlacementId:%*d:%d}",
                          &thread, &sequence), 2) << l.text;
    // Each thread counts from 0, so a lost, repeated or reordered callback fails here; how the
    // four threads interleave is left open.
    ASSERT_EQ(sequence, next[thread]) << "thread " << thread;
    ++next[thread];
  }
  EXPECT_EQ(seen, 10000u);
  EXPECT_EQ(next, (std::vector<int>{2500, 2500, 2500, 2500}));
}

}  // namespace
}  // namespace korva::test
