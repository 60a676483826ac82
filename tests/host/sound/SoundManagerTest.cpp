// The sound manager on real sources and tweens, checked on what the loopback renderer mixed.
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectStore.h"
#include "host/sound/SoundManager.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace korva::host {
namespace {

using test::findClip;
using test::mean;
using test::mismatch;
using test::peak;

// Plays generated clips through the sound manager and compares the captured samples with the
// clips' own samples or with computed levels. Tests advance time with play() and collect the
// output with heard(), which also empties the capture, so a bare heard() marks where the next
// measurement begins. Positions are in samples at 48000 a second. Noise clips reveal which part of
// which clip is sounding, while constant clips turn the volume directly into a measurable mean.
// The manager's state is static, so the fixture resets it both before and after each test.
class SoundManagerTest : public test::AudioTest {
 public:
  SoundManagerTest() { SoundManager::reset(); }
  // Runs before the base fixture's destructor, so the manager lets go of its state while the base
  // part of the fixture still exists.
  ~SoundManagerTest() override { SoundManager::reset(); }
  // Not the SetUp hook of GoogleTest, which differs in case: each test calls it by hand, so that
  // BeforeTheSetUp can check the manager without its component.
  void setUp() { GameObject::Create("SoundManager")->AddComponent<SoundManager>(); }
  // Valid only after setUp(), since it dereferences the source the component provides.
  static AudioSource& music() { return *SoundManager::s.m_bgMusic; }
};

// StopMusic stores the position, and the next PlayMusic of the same clip consumes it: 12.5 s x
// 48000 = sample 600000. The stored value goes back to 0, so it serves one restart only.
TEST_F(SoundManagerTest, StoppedClipResumesAtItsPositionOnce) {
  setUp();
  AudioClip* a = test::noiseClip(20, 0.5f, 1);
  AudioClip* b = test::noiseClip(10, 0.5f, 2);
  SoundManager::PlayMusic(a, true, 0, 0);
  play(12.5);
  SoundManager::StopMusic();
  EXPECT_FLOAT_EQ(SoundManager::s.m_nAudioPosition, 12.5f);
  EXPECT_FALSE(music().isPlaying());
  // Discards the 12.5 s already captured, so that index 0 of the next capture is the first resumed
  // sample.
  heard();
  SoundManager::PlayMusic(a, true, 0, 0);
  EXPECT_EQ(SoundManager::s.m_nAudioPosition, 0);  // used once
  play(0.1);
  EXPECT_LT(mismatch(heard(), 0, a, 600000, 4800), 1e-4);  // the clip's own samples from 12.5 s
  SoundManager::StopMusic();
  // The second stop left a position behind for a, but b must ignore it and start at its own
  // atTime: 3 s x 48000 = sample 144000.
  SoundManager::PlayMusic(b, true, 0, 3);  // a different clip starts at atTime
  play(0.1);
  EXPECT_LT(mismatch(heard(), 0, b, 144000, 4800), 1e-4);
}

// A repeated call for the clip that is already playing takes over the loop flag and drops the
// start time. After one second the output must go on at sample 48000; a restart would give 0, and
// honouring atTime would give 96000.
TEST_F(SoundManagerTest, SameClipPlayingOnlyChangesLooping) {
  setUp();
  AudioClip* a = test::noiseClip(5);
  SoundManager::PlayMusic(a, true, 0, 0);
  play(1);
  SoundManager::PlayMusic(a, false, 0, 2);
  EXPECT_FALSE(music().loop());
  heard();
  play(0.1);
  EXPECT_LT(mismatch(heard(), 0, a, 48000, 4800), 1e-4);  // no restart, no jump to 2 s
}

// The old clip fades over two seconds before the new one starts. At t = 1 the expected level is
// 0.5 x 0.8 x (1 - 1/2) = 0.2, averaged over 480 samples, which is 10 ms.
TEST_F(SoundManagerTest, FadeFallsLinearlyThenTheNewClipStartsAtFullVolume) {
  setUp();
  SoundManager::SetBgmVolume(0.8f);
  AudioClip* a = test::constantClip(10, 0.5f);
  AudioClip* b = test::noiseClip(10);
  SoundManager::PlayMusic(a, true, 0, 0);
  play(1);
  heard();
  SoundManager::PlayMusic(b, true, 2, 0);
  play(3);
  std::vector<float> out = heard();
  for (double t : {0.25, 0.5, 1.0, 1.5, 1.75}) {
    size_t at = size_t(t * 48000);
    EXPECT_NEAR(mean(out, at, at + 480), 0.5 * 0.8 * (1 - t / 2), 0.012) << t;
  }
  // The switch falls on a frame, not on an exact sample, so b is searched for between 1.875 s and
  // 2.125 s. Matching at gain 0.8 also proves that b is not itself faded in.
  long start = findClip(out, 90000, 102000, b, 0.8f);
  ASSERT_GE(start, 0) << "b never started at 0.8";
  EXPECT_NEAR(double(start) / 48000, 2.0, 0.03);
  EXPECT_LT(mismatch(out, size_t(start), b, 0, 24000, 0.8f), 1e-4);
  EXPECT_FLOAT_EQ(music().volume(), 0.8f);
  EXPECT_EQ(music().clip(), b);
}

// Stopping halfway through the two-second fade must cancel the pending switch and bring the volume
// back from its faded level to 0.8. The three seconds played afterwards run well past the moment
// when the fade would have ended.
TEST_F(SoundManagerTest, StopDuringAFadeDropsTheNewClip) {
  setUp();
  SoundManager::SetBgmVolume(0.8f);
  AudioClip* a = test::constantClip(10, 0.5f);
  AudioClip* b = test::noiseClip(10);
  SoundManager::PlayMusic(a, true, 0, 0);
  play(0.5);
  SoundManager::PlayMusic(b, true, 2, 0);
  play(1);
  SoundManager::StopMusic();
  EXPECT_FALSE(music().isPlaying());
  EXPECT_FLOAT_EQ(music().volume(), 0.8f);
  heard();
  play(3);
  EXPECT_EQ(peak(heard(), 0, 144000), 0);  // b never sounds
  EXPECT_EQ(music().clip(), a);
}

// The ducking factor multiplies the music volume on the source without changing the stored one:
// 0.5 x 0.6 = 0.3 on the source, while BgmVolume still reports 0.6. With the constant clip at 0.5,
// that is heard as 0.15.
TEST_F(SoundManagerTest, DuckingScalesTheMusicAndPauseUndoesIt) {
  setUp();
  AudioClip* a = test::constantClip(10, 0.5f);
  SoundManager::SetBgmVolume(0.6f);
  SoundManager::PlayMusic(a, true, 0, 0);
  std::vector<std::string> calls;
  SoundManager::SetAudioVolume(0.5f, 0, [&] {
    // Reads the volume at the moment of the call, so the recorded text shows whether the callback
    // came before or after the change.
    calls.push_back("f at " + std::to_string(music().volume()).substr(0, 3));
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"f at 0.6"}));  // called before the change
  EXPECT_FLOAT_EQ(music().volume(), 0.3f);
  EXPECT_FLOAT_EQ(SoundManager::BgmVolume(), 0.6f);
  play(0.2);
  EXPECT_NEAR(mean(heard(), 4800, 9600), 0.15, 1e-4);

  // A negative factor ends as silence. Only the second half of the 0.2 s is measured, clear of the
  // change itself.
  SoundManager::SetAudioVolume(-1, 0, nullptr);
  play(0.2);
  EXPECT_NEAR(peak(heard(), 4800, 9600), 0, 1e-6);

  // Over a second: from the current level (0) up to 0.5 x 0.6, with the callback at the end.
  bool done = false;
  SoundManager::SetAudioVolume(0.5f, 1, [&] { done = true; });
  play(0.5);
  EXPECT_FALSE(done);
  // Halfway through the second the source is at 0.15, half of its target of 0.3, which the
  // constant clip turns into 0.075. The window covers the last 1000 samples before the half-second
  // mark.
  EXPECT_NEAR(mean(heard(), 23000, 24000), 0.5 * 0.15, 0.01);
  play(0.6);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(music().volume(), 0.3f);

  heard();
  // Pausing drops the ducking, so the source is back at the full 0.6 and continuing gives 0.5 x
  // 0.6 = 0.3.
  SoundManager::PauseBgm();
  EXPECT_FALSE(music().isPlaying());
  EXPECT_FLOAT_EQ(music().volume(), 0.6f);
  play(0.2);
  EXPECT_EQ(peak(heard(), 480, 9600), 0);  // past the renderer's short fade-out
  SoundManager::ContinuePlayBgm();
  play(0.2);
  EXPECT_NEAR(mean(heard(), 4800, 9600), 0.3, 1e-4);
}

// The second spent paused must not count: playback goes on at sample 48000, where the pause began.
TEST_F(SoundManagerTest, PauseAndContinueKeepThePosition) {
  setUp();
  AudioClip* a = test::noiseClip(5);
  SoundManager::PlayMusic(a, true, 0, 0);
  play(1);
  SoundManager::PauseBgm();
  play(1);
  heard();
  SoundManager::ContinuePlayBgm();
  play(0.1);
  EXPECT_LT(mismatch(heard(), 0, a, 48000, 4800), 1e-4);
}

// Each cycle of the tone has one rising zero crossing, so 300 Hz gives 300 in a second. At pitch 2
// the window is only 24000 samples, half a second, and the same count therefore means 600 Hz.
TEST_F(SoundManagerTest, PitchTwoDoublesTheTone) {
  setUp();
  AudioClip* tone = test::sineClip(300, 10);
  SoundManager::PlayMusic(tone, true, 0, 0);
  play(1);
  int before = test::risingZeroCrossings(heard(), 0, 48000);
  bool done = false;
  SoundManager::SetAudioPitch(2, 0, [&] { done = true; });
  EXPECT_TRUE(done);
  play(1);
  int after = test::risingZeroCrossings(heard(), 2400, 26400);  // half a second clear of the change
  EXPECT_NEAR(before, 300, 1);
  EXPECT_NEAR(after, 300, 1);  // 600 Hz

  done = false;
  SoundManager::SetAudioPitch(1, 0.5f, [&] { done = true; });
  play(0.6);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(music().pitch(), 1);
}

// Both effects start together from the clip's first sample, so they add up to one copy of it at
// gain 0.5 x (1 + 0.5) = 0.75. A null clip is ignored, and after 0.6 s in total both half-second
// shots have left the source.
TEST_F(SoundManagerTest, EffectsOverlapAndFollowTheEffectVolume) {
  setUp();
  AudioClip* shot = test::noiseClip(0.5f, 0.25f);
  SoundManager::SetSoundEffectVolume(0.5f);
  SoundManager::PlaySoundEffect(shot);
  SoundManager::PlaySoundEffect(shot, true, 0.5f);
  play(0.2);
  EXPECT_LT(mismatch(heard(), 0, shot, 0, 9600, 0.5f * 1.5f), 1e-4);  // the two sum
  EXPECT_EQ(SoundManager::s.m_effectMusic->oneShotCount(), 2);
  SoundManager::PlaySoundEffect(nullptr);
  play(0.4);
  EXPECT_EQ(SoundManager::s.m_effectMusic->oneShotCount(), 0);
}

TEST_F(SoundManagerTest, EffectAtTheCameraUsesATemporaryObjectAndNeedsACamera) {
  setUp();
  AudioClip* shot = test::sineClip(500, 0.3f);
  SoundManager::SetSoundEffectVolume(0);  // ignored by this form
  // Scene content that is missing stops the operation with the missing-object error.
  try {
    SoundManager::PlaySoundEffect(shot, false, 0.5f);
    ADD_FAILURE() << "played without a camera";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The object of type 'Camera' has been destroyed but you are still trying to access it.");
  }
  // The failed call must not leave its temporary object behind.
  EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
  GameObject::Create("Main Camera")->AddComponent<Camera>();
  SoundManager::PlaySoundEffect(shot, false, 0.5f);
  GameObject* temporary = GameObject::Find("One shot audio");
  ASSERT_NE(temporary, nullptr);
  play(0.2);
  EXPECT_GT(peak(heard(), 0, 9600), 0.1f);
  // Half a second has now passed in total, longer than the 0.3 s clip, so the temporary object has
  // removed itself.
  play(0.3);
  EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
}

// Without the component the calls fall into two groups. Playing, stopping, pausing and continuing
// music, the default form of an effect and the effect volume do nothing audible and do not throw,
// while the music volume, PlaySound, pitch and ducking raise a runtime error.
TEST_F(SoundManagerTest, BeforeTheSetUp) {
  EXPECT_EQ(SoundManager::SoundEffectVolume(), 0);
  SoundManager::SetSoundEffectVolume(0.5f);
  SoundManager::PlayMusic(test::noiseClip(1), true, 0, 0);
  SoundManager::StopMusic();
  SoundManager::PauseBgm();
  SoundManager::ContinuePlayBgm();
  SoundManager::PlaySoundEffect(test::noiseClip(1));
  EXPECT_THROW(SoundManager::SetBgmVolume(0.5f), std::runtime_error);
  EXPECT_THROW(SoundManager::PlaySound(test::noiseClip(1), 1), std::runtime_error);
  EXPECT_THROW(SoundManager::SetAudioPitch(1, 0, nullptr), std::runtime_error);
  EXPECT_THROW(SoundManager::SetAudioVolume(1, 0, nullptr), std::runtime_error);
  play(0.1);
  EXPECT_EQ(peak(heard(), 0, 4800), 0);
}

// A second fade does not cancel the first. The fades start at 0 and 0.5 s and last a second each,
// so at 1.1 s the clip is b and at 1.6 s it is c.
TEST_F(SoundManagerTest, TwoFadesBothComplete) {
  setUp();
  AudioClip* a = test::constantClip(10, 0.5f);
  AudioClip* b = test::noiseClip(10, 0.5f, 2);
  AudioClip* c = test::noiseClip(10, 0.5f, 3);
  SoundManager::PlayMusic(a, true, 0, 0);
  SoundManager::PlayMusic(b, true, 1, 0);
  play(0.5);
  SoundManager::PlayMusic(c, true, 1, 0);
  play(0.6);
  EXPECT_EQ(music().clip(), b);  // the first fade switched to b
  play(0.5);
  EXPECT_EQ(music().clip(), c);  // and the second to c
  EXPECT_TRUE(music().isPlaying());
}

// The clip plays without any music started, scaled by both its own volume and the music volume:
// 0.5 x 0.5 = 0.25.
TEST_F(SoundManagerTest, PlaySoundRidesOnTheMusicSource) {
  setUp();
  SoundManager::SetBgmVolume(0.5f);
  AudioClip* voice = test::noiseClip(0.5f, 0.5f, 7);
  SoundManager::PlaySound(voice, 0.5f);
  play(0.2);
  EXPECT_LT(mismatch(heard(), 0, voice, 0, 9600, 0.25f), 1e-4);
}

}  // namespace
}  // namespace korva::host
