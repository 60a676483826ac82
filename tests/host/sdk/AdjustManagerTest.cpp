// AdjustManager on the desktop's logging attribution stub: tokens from the settings, callback
// parameters from the scripts' JSON, and the report logs.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "host/sdk/AdjustManager.h"

namespace korva::host {
namespace {

// Drives AdjustManager's static calls and checks the engine log, where the stub's sends and the
// manager's own messages both end up. The fixture starts capturing before it applies the settings,
// so complaints about them land in logs too; a test that checks only its own output clears logs
// first. A tracked event leaves two lines, the manager's announcement and then the stub's record
// with token and parameters. Manager state is static and outlives a test, which is why TearDown
// resets it.
class Adjust : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before applySettings, or the warning about the malformed token would be missed.
    // The type name is put in front so that tests can tell a warning from an info line.
    m_log = Log::subscribe([this](const std::string& m, const std::string&, LogType t) {
      logs.push_back(std::string(Log::typeName(t)) + ": " + m);
    });
    Log::setEcho(false);
    // Only "Bad!" breaks the token rule. AdCompleteEvent gets no token at all, which the tests
    // below use for the missing-token case.
    AdjustManager::applySettings(R"({"adjustAppToken": "abcdefgh1234", "adjustEventToken.AdPlayEvent": "ap0003",
      "adjustEventToken.GameLoadingEvent": "gl0006", "adjustEventToken.NoviceGuide1004_2": "ng0008",
      "adjustEventToken.NoviceGuide1001_1": "Bad!"})");
  }
  // The subscriber captures this, so it has to be removed before the fixture is destroyed.
  void TearDown() override {
    Log::unsubscribe(m_log);
    Log::setEcho(true);
    AdjustManager::resetForTests();
  }
  std::string last() const { return logs.empty() ? "" : logs.back(); }
  std::vector<std::string> logs;

 private:
  int m_log = 0;
};

// Comparing the whole list also shows that the well-formed tokens are accepted without a log line.
TEST_F(Adjust, MalformedTokenSettingsAreReported) {
  EXPECT_EQ(logs, (std::vector<std::string>{"warning: Failed to read setting 'adjustEventToken.NoviceGuide1001_1': "
                                            "an event token is 6 lowercase letters and digits"}));
}

// In each case sent is looked for anywhere in the first line, while tracked must be the exact rest
// of the second. Having b before a in the input makes a sorted container fail.
TEST_F(Adjust, EventsCarryTheirTokenAndTheJsonMembersInDocumentOrder) {
  struct Case {
    std::function<void()> track;
    std::string sent, tracked;
  };
  using M = AdjustManager;
  const Case cases[] = {
      {[] { M::AdjustTrackEventByCallbackParameter(AdjustTrackEventEnum::AdPlayEvent, R"({"b": 5, "a": "x"})"); },
       "AdPlayEvent————————JsonValue————————{\"b\": 5, \"a\": \"x\"}", "'ap0003' b=5 a=x"},
      {[] {
         // With no token configured the event still goes out, under ''. A null becomes the text
         // null, and a nested object is rewritten without spaces: {"k": [1, true]} arrives as
         // {"k":[1,true]}.
         M::AdjustTrackEventByCallbackParameter(AdjustTrackEventEnum::AdCompleteEvent,
                                                R"({"n": null, "f": 1.5, "o": {"k": [1, true]}})");
       },
       "AdCompleteEvent", "'' n=null f=1.5 o={\"k\":[1,true]}"},
      // Outside 0 to 13: the empty token, and the value's number as its name.
      {[] { M::AdjustTrackEventByCallbackParameter(static_cast<AdjustTrackEventEnum>(14), "{}"); },
       "发送事件————————14————————", "''"},
      {[] { M::AdjustTrackEventByNoviceCheckEventEnum("NoviceGuide1004_2", R"({"step": "2"})"); },
       "NoviceGuide1004_2", "'ng0008' step=2"},
      {[] { M::AdjustTrackEventByNoviceCheckEventEnum("8", "{}"); }, "NoviceGuide1004_2", "'ng0008'"},
      {[] { M::AdjustTrackEventByNoviceCheckEventEnum("40", "{}"); }, "————40————", "''"},
  };
  for (const Case& c : cases) {
    logs.clear();
    c.track();
    // ASSERT stops the test here, since the lines below index logs[0] and logs[1].
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].rfind("info: adjust——————发送事件————————", 0), 0u) << logs[0];
    EXPECT_NE(logs[0].find(c.sent), std::string::npos) << logs[0];
    EXPECT_EQ(logs[1], "info: adjust stub: track event " + c.tracked);
  }
}

TEST_F(Adjust, BadInputTracksNothing) {
  for (const char* json : {"[1, 2]", "5", "\"text\"", "", "{\"a\":"}) {
    logs.clear();
    EXPECT_THROW(AdjustManager::AdjustTrackEventByCallbackParameter(AdjustTrackEventEnum::AdPlayEvent, json),
                 std::invalid_argument)
        << json;
    // Other lines may be logged before the throw; what must not appear is a line from the stub.
    for (const auto& l : logs) EXPECT_EQ(l.find("adjust stub"), std::string::npos) << json;
  }
  // Names are matched case-sensitively. Unlike "40" above, which is a number and is tracked with
  // an empty token, text that is neither a name nor a number throws.
  EXPECT_THROW(AdjustManager::AdjustTrackEventByNoviceCheckEventEnum("noviceguide1004_2", "{}"), std::invalid_argument);
  EXPECT_THROW(AdjustManager::AdjustTrackEventByNoviceCheckEventEnum("", "{}"), std::invalid_argument);
}

TEST_F(Adjust, InitStartsTheSdkAndTracksTheLoadingEventWithEightParameters) {
  logs.clear();
  AdjustManager::AdjustInit();
  ASSERT_EQ(logs.size(), 4u);
  EXPECT_EQ(logs[0], "info: adjust stub: start in production");
  EXPECT_EQ(logs[1], "info: adjust——————————————初始化");
  const std::string& tracked = logs[3];
  EXPECT_EQ(tracked.rfind("info: adjust stub: track event 'gl0006' TrackTime=", 0), 0u) << tracked;
  for (const char* p : {" Deviceid=null ", " CreateTime=null ", " ClientEnvironment=Android ", " RoleLevel=null ",
                        " CityLevel=null"})
    EXPECT_NE(tracked.find(p), std::string::npos) << p << " in " << tracked;
  size_t params = 0;
  // Counts parameters by their equals signs, which works as long as no value contains one.
  for (char ch : tracked) params += ch == '=';
  EXPECT_EQ(params, 8u) << tracked;
  // With the switch off, even the start line is absent.
  AdjustManager::AdjustSwitch = false;
  logs.clear();
  AdjustManager::AdjustInit();
  EXPECT_TRUE(logs.empty());
}

TEST_F(Adjust, ReportsAreLoggedFieldByField) {
  logs.clear();
  // Fields without a value get no line: this report has no timestamp, so Adid follows Message
  // directly.
  AdjustManager::EventFailureCallback({"Event failed", std::nullopt, "adid-1", "ap0003", std::nullopt, "{\"e\":1}", true});
  AdjustManager::SessionSuccessCallback({std::nullopt, "2026-12-24", std::nullopt, std::nullopt, false});
  AdjustManager::AttributionChangedCallback({"organic", std::nullopt, "Organic", {}, {}, {}, {}, "adid-1"});
  EXPECT_EQ(logs, (std::vector<std::string>{
                      "info: Event tracking failed!", "info: Message: Event failed", "info: Adid: adid-1",
                      "info: EventToken: ap0003", "info: JsonResponse: {\"e\":1}", "info: WillRetry: True",
                      "info: Session tracked successfully!", "info: Timestamp: 2026-12-24",
                      "info: Attribution changed!", "info: Tracker name: organic", "info: Network: Organic",
                      "info: ADID: adid-1"}));
}

}  // namespace
}  // namespace korva::host
