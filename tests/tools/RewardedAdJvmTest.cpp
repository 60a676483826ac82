// A game's script plays a rewarded video through the stand-in ad SDK, as `korva run --java-classpath` runs it.
#include "tools/lib/Runner.h"
#include "tests/engine/android/JvmFixture.h"
#include "tests/support/Process.h"
#include "tests/tools/GameFixture.h"

namespace korva::test {
namespace {

// Drives a rewarded video from a game's Lua script through the Java bridge, once inside the test
// process and once through the korva program. In the first test the script preloads an ad, plays
// it when message 1003 arrives and counts rewards on 1004; a coroutine then starts a second play
// and quits with 0 when its close is heard. The script reports through its exit code and its log
// lines, which the C++ side checks after the run. The second test looks for the same kind of
// evidence in the child's output file.
TEST_F(GameTest, ARewardedVideoIsGrantedOnMessage1004AndItsListenersAreOneShot) {
  startTestJvm();
  script("Update/LuaGame", R"(
LuaGame = {}
local function check(ok, what) if not ok then Debug.LogError("ad: " .. what); Application.Quit(3) end end
function LuaGame.Start()
  qnAdSdk.Initialize()
  check(not qnAdSdk.isAdLoaded(AdTypeEnum.IntToEnum(1):ToInt()), "an ad is loaded before preloading")
  local rewards = 0
  -- One listener for two plays: only the first play reaches it.
  NotifySystem.Listening(AdCallbackIdEnum.AdVideoCloseCallBack:ToInt(), function(info)
    Debug.Log("ad: closed " .. info)
  end)
  NotifySystem.Listening(1003, function(info)
    check(qnAdSdk.isAdLoaded(1), "cached but not loaded")
    NotifySystem.Listening(1004, function(reward)
      rewards = rewards + 1
      Debug.Log("ad: reward granted for " .. reward)
    end)
    qnAdSdk.playAd(1, AdPosIdEnum.Video_FinishAtOneceByAd:ToInt())
  end)
  NotifySystem.Listening(3001, function(info)
    check(not NotifySystem.HasListening(1003), "1003 listeners remain after it was sent")
  end)
  qnAdSdk.preloadAd(1, 1002)
  coroutine.start(function()
    while rewards == 0 do coroutine.wait(0.01) end
    check(not NotifySystem.HasListening(1004), "1004 listeners remain after the reward")
    -- A second play: the first close listener is gone, a new one hears the second close.
    NotifySystem.Listening(1002, function()
      check(rewards == 1, "the reward was granted " .. rewards .. " times")
      Application.Quit(0)
    end)
    NotifySystem.Listening(1003, function() qnAdSdk.playAd(1, 1002) end)
    qnAdSdk.preloadAd(1, 1002)
  end)
end
function LuaGame.Destroy() end
)");
  pack();
  tools::RunOptions run;
  run.game = packed.string();
  run.dataDir = data.string();
  run.javaClassPath = KORVA_STANDINS_CLASSPATH;
  run.seconds = 20;  // real time: the SDK answers after real milliseconds
  // A failed check in the script quits with 3, so 0 means that none of them ended the run. The log
  // lines below show that the reward really arrived.
  EXPECT_EQ(tools::runGame(run), 0) << allLogs();
  EXPECT_TRUE(logged("ad: reward granted for {adType:1,adProviderType:28,adPlacementId:pos-1002}")) << allLogs();
  EXPECT_TRUE(logged("qn ad qnAdCallback onAdComplete adInfo:{adType:1,adProviderType:28,adPlacementId:pos-1002}"));
  // The script closes two videos, yet the first listener may log just once. A count of 2 would
  // mean that it outlived the message it was registered for.
  size_t closes = 0;
  for (const auto& l : logs) closes += l.find("ad: closed") != std::string::npos;
  EXPECT_EQ(closes, 1u) << allLogs();
  EXPECT_FALSE(logged("error: ad:")) << allLogs();
}

// The korva command itself, with its own JVM, plays the packed demo's rewarded video.
TEST_F(GameTest, KorvaRunWithAJavaClassPathGrantsTheDemosRewardedVideo) {
  // The child's output goes to a file, because its log lines are written in another process.
  fs::path log = root / "run.log";
  int code = runProgram({KORVA_BINARY_DIR "/korva", "run", KORVA_BINARY_DIR "/examples/demo", "--data", data.string(),
                         "--java-classpath", KORVA_STANDINS_CLASSPATH, "--seconds", "20"},
                        log.string());
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find("korva: Java bridge started with class path"), std::string::npos) << text;
  EXPECT_NE(text.find("demo: rewarded video complete, granting 50 gems for "
                      "{adType:1,adProviderType:28,adPlacementId:pos-1004}"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace korva::test
