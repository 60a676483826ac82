// Audio sources on the loopback renderer: the mixed samples are checked, not the flags.
#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectStore.h"
#include "engine/scene/AssetResolver.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace korva::test {
namespace {

// Plays generated clips through audio sources and compares the mixed samples with the clip's own
// data times the expected gain. A test typically sets up a source, advances the engine with
// play(), which runs whole 20 ms frames, and then reads the left channel with heard(). Since
// heard() empties the capture, index 0 of its result is the first sample mixed after the previous
// call, so the order of play() and heard() decides which clip position an index stands for.
// Output, listener volume and pause are shared engine state that the fixture's constructor sets
// again for the next test.
AudioSource* makeSource(AudioClip* clip) {
  auto* src = GameObject::Create("speaker")->AddComponent<AudioSource>();
  src->setClip(clip);
  return src;
}

TEST_F(AudioTest, PlaysTheClipsSamplesAtItsVolume) {
  AudioClip* clip = rampClip(1);
  AudioSource* src = makeSource(clip);
  src->setVolume(0.5f);
  src->Play();
  play(0.5);
  std::vector<float> out = heard();
  ASSERT_EQ(out.size(), 24000u);
  for (size_t i : {size_t(0), size_t(1), size_t(1000), size_t(23999)})
    EXPECT_NEAR(out[i], 0.5f * clip->data()[i], 1e-4) << i;
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.5f, 0.001f);
  play(0.6);  // past the end: it stops by itself
  EXPECT_FALSE(src->isPlaying());
  // The second half runs 30 frames, or 28800 samples. The clip has 24000 left, so index 23999 is
  // its last sample and the rest must be silence.
  out = heard();
  EXPECT_NEAR(out[23999], 0.5f * clip->data()[47999], 1e-4);
  EXPECT_NEAR(peak(out, 24000, 28800), 0, 1e-6);
}

TEST_F(AudioTest, TimeSetBeforePlayStartsThere) {
  AudioClip* clip = rampClip(2);
  AudioSource* src = makeSource(clip);
  // 1.25 s at 48000 Hz is sample 60000.
  src->setTime(1.25f);
  EXPECT_EQ(src->timeSamples(), 60000);
  src->Play();
  play(0.1);
  std::vector<float> out = heard();
  EXPECT_NEAR(out[0], clip->data()[60000], 1e-4);
  EXPECT_NEAR(out[100], clip->data()[60100], 1e-4);
  // Set while playing: the next frame continues from there.
  src->setTimeSamples(12000);
  // Playback had reached sample 64800, where the ramp is -0.15. Sample 12000 holds -0.25, so a
  // missed jump would show.
  play(0.02);
  out = heard();
  EXPECT_NEAR(out[0], clip->data()[12000], 1e-4);
}

TEST_F(AudioTest, PitchTwoDoublesTheFrequency) {
  AudioSource* normal = makeSource(sineClip(440, 2));
  normal->Play();
  play(1);
  std::vector<float> a = heard();
  // Both sources mix into the same output, so the first must be silent before the second is
  // measured.
  normal->Stop();
  AudioSource* fast = makeSource(sineClip(440, 2));
  fast->setPitch(2);
  fast->Play();
  play(0.5);
  std::vector<float> b = heard();
  // The rise at sample 0 has no negative sample before it and the 440th period ends just outside
  // the range, so a count of 439 is valid too.
  EXPECT_NEAR(risingZeroCrossings(a, 0, 48000), 440, 1);
  EXPECT_NEAR(risingZeroCrossings(b, 0, 24000), 440, 1);  // 880 Hz for half a second
  play(0.6);
  EXPECT_FALSE(fast->isPlaying());  // a 2 s clip lasts 1 s at pitch 2
}

TEST_F(AudioTest, OverlappingOneShotsSum) {
  AudioClip* clip = rampClip(0.5);
  AudioSource* src = makeSource(nullptr);
  src->setVolume(0.8f);
  // Both shots start before the next frame and so on the same sample. Each is scaled by the
  // source's volume, giving 0.8 * (0.5 + 0.25) = 0.6 of the clip.
  src->PlayOneShot(clip, 0.5f);
  src->PlayOneShot(clip, 0.25f);
  EXPECT_EQ(src->oneShotCount(), 2);
  play(0.2);
  std::vector<float> out = heard();
  for (size_t i : {size_t(10), size_t(5000)}) EXPECT_NEAR(out[i], 0.8f * 0.75f * clip->data()[i], 1e-4) << i;
  play(0.4);
  EXPECT_EQ(src->oneShotCount(), 0);
}

TEST_F(AudioTest, DelayedPlayStartsOnItsSample) {
  AudioClip* clip = rampClip(1);
  AudioSource* src = makeSource(clip);
  src->Play(0.0105);  // 504 samples: inside the first frame
  EXPECT_TRUE(src->isPlaying());
  play(0.04);
  std::vector<float> out = heard();
  // A start rounded to whole frames would fall on 0 or 960. Silence up to 504 and clip sample 0
  // exactly there rule out both.
  EXPECT_NEAR(peak(out, 0, 504), 0, 1e-6);
  EXPECT_NEAR(out[504], clip->data()[0], 1e-4);
  EXPECT_NEAR(out[1504], clip->data()[1000], 1e-4);
}

TEST_F(AudioTest, PauseHoldsAndStopRewinds) {
  AudioClip* clip = rampClip(1);
  AudioSource* src = makeSource(clip);
  src->Play();
  play(0.2);
  src->Pause();
  EXPECT_FALSE(src->isPlaying());
  play(0.2);
  src->UnPause();
  // Drops the 0.4 s captured so far, so that index 0 below is the first sample after UnPause. Ten
  // frames were played before the pause, which is clip sample 9600.
  heard();
  play(0.02);
  EXPECT_NEAR(heard()[0], clip->data()[9600], 1e-4);  // carries on at 0.2 s
  src->Stop();
  EXPECT_EQ(src->timeSamples(), 0);
  src->Play();
  play(0.02);
  EXPECT_NEAR(heard()[5], clip->data()[5], 1e-4);
}

TEST_F(AudioTest, MuteAndListenerVolumeAndPause) {
  AudioClip* clip = rampClip(1);
  AudioSource* src = makeSource(clip);
  src->setLoop(true);
  src->Play();
  src->setMute(true);
  play(0.1);
  // The first frame is left out, since a gain change is smoothed rather than immediate.
  EXPECT_NEAR(peak(heard(), 960, 4800), 0, 1e-6);
  src->setMute(false);
  AudioListener::setVolume(0.5f);
  play(0.1);
  std::vector<float> out = heard();
  size_t at = 2000;  // clear of the gain's smoothing
  // A muted source keeps moving through its clip: the five silent frames used up 4800 samples.
  EXPECT_NEAR(out[at], 0.5f * clip->data()[4800 + at], 1e-4);
  AudioListener::setVolume(1);
  int before = src->timeSamples();
  AudioListener::setPause(true);
  play(0.1);
  EXPECT_NEAR(peak(heard(), 0, 4800), 0, 1e-6);  // silence is heard, and the clip does not move on
  EXPECT_EQ(src->timeSamples(), before);
  AudioListener::setPause(false);
  play(0.06);
  EXPECT_NEAR(heard()[2000], clip->data()[size_t(before) + 2000], 1e-4);
}

TEST_F(AudioTest, ClipAtPointGoesAwayAfterItsClip) {
  AudioClip* clip = sineClip(300, 0.3f);
  AudioSource::PlayClipAtPoint(clip, {0, 0, 0}, 1);
  // Counts every AudioSource in the store. This test makes none itself, so the count is the
  // temporary one.
  auto temporaries = [] { return int(ObjectStore::findOfType(AudioSource::staticType()).size()); };
  EXPECT_EQ(temporaries(), 1);
  play(0.2);
  EXPECT_EQ(temporaries(), 1);
  EXPECT_GT(peak(heard(), 0, 9600), 0.2f);
  play(0.2);
  EXPECT_EQ(temporaries(), 0);
  EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
}

TEST_F(AudioTest, DestroyedClipStopsItsSource) {
  AudioClip* clip = rampClip(1);
  AudioSource* src = makeSource(clip);
  src->setLoop(true);
  src->Play();
  play(0.1);
  // The clip goes away in mid-play. The source loops, so reaching the end of the clip can't be
  // what stops it.
  Object::DestroyImmediate(clip);
  play(0.1);
  EXPECT_FALSE(src->isPlaying());
  // The capture still holds the time before the destruction, so 4800 is that moment. One more
  // frame is allowed for the sound to end.
  EXPECT_NEAR(peak(heard(), 4800 + 960, 9600), 0, 1e-6);
}

TEST_F(AudioTest, DeviceOutputFallsBackToLoopbackWithAWarning) {
  std::vector<std::string> warnings;
  int id = Log::subscribe([&](const std::string& msg, const std::string&, LogType type) {
    if (type == LogType::Warning) warnings.push_back(msg);
  });
  ASSERT_TRUE(AudioEngine::open(AudioOutput::Device));
  Log::unsubscribe(id);
  // Whether this machine has a sound device or not, the output is open; only a fallback warns.
  bool warned = !warnings.empty() && warnings[0].find("Failed to open audio output 'default device'") == 0;
  EXPECT_EQ(AudioEngine::isLoopback(), warned);
  ASSERT_TRUE(AudioEngine::open(AudioOutput::Loopback));
  EXPECT_TRUE(AudioEngine::isLoopback());
}

TEST_F(AudioTest, SpatialSourceIsHeardFromItsSideOfTheListener) {
  GameObject* ears = GameObject::Create("ears");
  ears->AddComponent<AudioListener>();
  AudioSource* right = makeSource(sineClip(400, 1));
  right->transform()->setPosition({3, 0, 0});
  right->setSpatialBlend(1);
  right->Play();
  play(0.2);
  // Taken directly because heard() would drop the right channel.
  std::vector<float> stereo = AudioEngine::takeCapture();
  double l = 0, r = 0;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
    l += std::fabs(stereo[i]);
    r += std::fabs(stereo[i + 1]);
  }
  EXPECT_GT(r, 3 * l);
  // Turned around, the listener hears it on the other side.
  ears->transform()->setRotation(Quaternion::Euler({0, 180, 0}));
  play(0.2);
  stereo = AudioEngine::takeCapture();
  l = r = 0;
  // The index counts interleaved floats, so 4800 skips the first 2400 stereo frames (50 ms), while
  // the balance moves over.
  for (size_t i = 4800; i + 1 < stereo.size(); i += 2) {
    l += std::fabs(stereo[i]);
    r += std::fabs(stereo[i + 1]);
  }
  EXPECT_GT(l, 3 * r);
}

TEST_F(AudioTest, PrefabSourceWithItsClipPlaysOnAwake) {
  AudioClip* clip = rampClip(1);
  setAssetResolver([clip](std::string_view path, const TypeInfo*) -> Object* {
    return path == "sound/theme.wav" ? clip : nullptr;
  });
  auto prefab = Prefab::FromText(R"({"name": "Music", "components": [{"type": "AudioSource", "fields": {
      "clip": "sound/theme.wav", "loop": true, "volume": 0.25, "playOnAwake": true}}]})",
                                 "sound/music.prefab");
  ASSERT_TRUE(prefab);
  GameObject* music = Instantiate(*prefab);
  // The resolver is global and holds this test's clip pointer, so it is removed as soon as
  // Instantiate has used it.
  setAssetResolver(nullptr);
  auto* src = music->GetComponent<AudioSource>();
  ASSERT_NE(src, nullptr);
  // No frame has run yet: playOnAwake takes effect within Instantiate.
  EXPECT_TRUE(src->isPlaying());
  EXPECT_TRUE(src->loop());
  play(0.1);
  EXPECT_NEAR(heard()[100], 0.25f * clip->data()[100], 1e-4);
}

}  // namespace
}  // namespace korva::test
