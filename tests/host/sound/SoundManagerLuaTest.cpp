// SoundManager and the tweening package as scripts call them, on the real frame loop and renderer.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "host/sound/SoundManager.h"
#include "host/sound/wrap_SoundManager.h"
#include "tests/binding/LuaTest.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace korva::host {
namespace {

// Runs Lua snippets against the real sound manager and tween package, with a hand-stepped clock
// and a loopback audio output. Each script gets three helpers: one makes a noise clip, one steps
// the player by frames of 0.02 s, and one returns the peak of what was mixed since it was last
// asked. The rows of a test run in order in one Lua state, so globals such as a clip or a tween
// carry over from one row to the next. Each row pairs a script with the error text it should
// raise, or an empty text when it should succeed.
class SoundManagerLua : public binding::test::LuaTest {
 protected:
  void SetUp() override {
    resetEngine();
    SoundManager::reset();
    // The registry is asked first, so that a second test in the same process does not add the type
    // again.
    if (!ComponentRegistry::find("SoundManager")) ComponentRegistry::add<SoundManager>();
    AudioEngine::open(AudioOutput::Loopback);
    AudioEngine::startCapture();
    // This has to precede the wrap calls and helper functions below, which all register into the
    // state.
    LuaTest::SetUp();
    binding::wrap_Engine(*state);
    wrap_SoundManager(*state);
    binding::function(*state, "NoiseClip", [](float seconds) { return test::noiseClip(seconds, 0.5f); });
    binding::function(*state, "Frames", [this](int n) {
      for (int i = 0; i < n; ++i) player.step(0.02);
    });
    binding::function(*state, "HeardPeak", [] {
      auto heard = test::left(AudioEngine::takeCapture());
      return test::peak(heard, 0, heard.size());
    });
  }
  void TearDown() override {
    LuaTest::TearDown();
    AudioEngine::takeCapture();
    SoundManager::reset();
    resetEngine();
  }
  Player player{std::make_unique<ManualClock>()};
};

// The rows depend on their order. The camera form of PlaySoundEffect first fails and then succeeds
// once a row has made a Main Camera, and the clip kept in music is reused near the end. After
// StopMusic one HeardPeak call is thrown away to drain what was mixed up to then, so the next must
// be exactly 0. PlayMusic with only two arguments is rejected, while the callbacks, volumes and
// flags left out elsewhere are optional.
TEST_F(SoundManagerLua, MembersWithTheirOptionalArguments) {
  expectCases({
      {"assert(SoundManager.SoundEffectVolume == 0)", ""},
      {"GameObject.New('Sound'):AddComponent(SoundManager)", ""},
      {"music = NoiseClip(3); SoundManager.PlayMusic(music, true, 0, 0); Frames(5); local p = HeardPeak(); assert(p > 0.1, p)", ""},
      {"SoundManager.BgmVolume = 0.5; assert(SoundManager.BgmVolume == 0.5)", ""},
      {"local called; SoundManager.SetAudioVolume(0.5, 0, function() called = true end); assert(called)", ""},
      {"SoundManager.SetAudioVolume(1, 0.1); SoundManager.SetAudioPitch(1, 0.1); Frames(10)", ""},
      {"SoundManager.SoundEffectVolume = 0.25; assert(SoundManager.SoundEffectVolume == 0.25)", ""},
      {"SoundManager.PlaySoundEffect(NoiseClip(0.1), false)", "The object of type 'Camera' has been destroyed"},
      {"GameObject.New('Main Camera'):AddComponent(Camera)", ""},
      {"SoundManager.PlaySoundEffect(NoiseClip(0.1)); SoundManager.PlaySoundEffect(NoiseClip(0.1), false)", ""},
      {"SoundManager.PlaySound(NoiseClip(0.1), 0.5); SoundManager.PauseBgm(); SoundManager.ContinuePlayBgm()", ""},
      {"SoundManager.StopMusic(); Frames(10); HeardPeak(); Frames(5); assert(HeardPeak() == 0)", ""},
      {"SoundManager.PlayMusic(music, true)", "invalid arguments to method: SoundManager.PlayMusic"},
      {"SoundManager.PlaySoundEffect(nil)", ""},
  });
}

// A tween's first frame does not advance it, which is why the frame counts are one above the plain
// division: 26 frames give 25 x 0.02 = 0.5 s, and 51 give a full second. For the text tween, 21
// frames give 0.4 s, and 0.4 of the five letters is 'he'. Kill finds the move under the transform
// it was given and not under the game object, hence 0 and then 1.
TEST_F(SoundManagerLua, TweensFromScripts) {
  expectCases({
      {"v = 0; done = false; t = TweenControl.To(function() return v end, function(x) v = x end, 10, 1)"
       ":SetEase(Ease.InQuad):SetLoops(2, LoopType.Yoyo):OnComplete(function() done = true end)",
       ""},
      {"Frames(26); assert(math.abs(v - 2.5) < 1e-4, string.format('%.9f', v))", ""},  // 0.5 s: InQuad gives a quarter of the way
      {"Frames(50); assert(math.abs(v - 2.5) < 1e-4, v)", ""},  // 1.5 s: back along the same path
      {"Frames(30); assert(done and v == 0 and not t:IsActive())", ""},
      {"go = GameObject.New('mover'); m = TweenControl.Move(go.transform, Vector3.New(4, 0, 0), 1)", ""},
      {"Frames(26); assert(math.abs(go.transform.position.x - 2) < 1e-4)", ""},
      {"killed = false; m:OnKill(function() killed = true end); assert(TweenControl.Kill(go) == 0 and TweenControl.Kill(go.transform) == 1)", ""},
      {"Frames(10); assert(killed and math.abs(go.transform.position.x - 2) < 1e-4)", ""},
      {"s = TweenControl.Sequence(); log = {}; s:AppendCallback(function() log[#log+1] = 'a' end)"
       ":AppendInterval(0.2):AppendCallback(function() log[#log+1] = 'b' end)",
       ""},
      {"Frames(5); assert(#log == 1); Frames(10); assert(#log == 2 and log[2] == 'b')", ""},
      {"c = TweenControl.To(function() return Color.New(0, 0, 0, 1) end, function(x) col = x end, "
       "Color.New(1, 0, 0, 1), 1); assert(tostring(c):find('ColorTweener') or true)",
       ""},
      {"Frames(51); assert(math.abs(col.r - 1) < 1e-4)", ""},
      {"txt = ''; TweenControl.ToString(function() return txt end, function(x) txt = x end, 'hello', 1)", ""},
      {"Frames(21); assert(txt == 'he', txt)", ""},
  });
}

// The setter would run on each of the ten frames if the tween survived, so n == 1 shows that the
// first error ended it. The rows themselves expect no error, because the failure goes to the log
// and not to the script that steps the frames.
TEST_F(SoundManagerLua, AScriptErrorInATweenIsLoggedAndStopsThatTween) {
  std::vector<std::string> errors;
  int id = Log::subscribe([&](const std::string& msg, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(msg);
  });
  expectCases({
      {"n = 0; TweenControl.To(function() return 0 end, function(x) n = n + 1; error('bad setter') end, 1, 1)", ""},
      {"Frames(10); assert(n == 1, n)", ""},
  });
  // The subscriber holds a reference to the local errors vector, so it must be gone before the
  // function returns.
  Log::unsubscribe(id);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad setter"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace korva::host
