#pragma once
// Test sounds made in the test, and a look at what the loopback renderer mixed.
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {

// A mono sine clip at the output rate.
inline AudioClip* sineClip(float hz, float seconds, float amplitude = 0.5f, int rate = AudioEngine::kSampleRate) {
  int n = int(seconds * float(rate));
  std::vector<float> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[size_t(i)] = amplitude * std::sin(2 * std::numbers::pi_v<float> * hz * float(i) / float(rate));
  AudioClip* clip = AudioClip::Create("sine", n, 1, rate);
  clip->SetData(s, 0);
  return clip;
}

// A mono clip whose sample i is a ramp value, so any position in it can be recognised.
inline AudioClip* rampClip(float seconds, int rate = AudioEngine::kSampleRate) {
  int n = int(seconds * float(rate));
  std::vector<float> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[size_t(i)] = float(i % rate) / float(rate) - 0.5f;
  AudioClip* clip = AudioClip::Create("ramp", n, 1, rate);
  clip->SetData(s, 0);
  return clip;
}

// The left channel of interleaved stereo.
inline std::vector<float> left(const std::vector<float>& stereo) {
  std::vector<float> out(stereo.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i];
  return out;
}

// Sign changes from below to above zero in [from, to).
inline int risingZeroCrossings(const std::vector<float>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) ++n;
  return n;
}

// The largest absolute sample in [from, to).
inline float peak(const std::vector<float>& s, size_t from, size_t to) {
  float p = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) p = std::max(p, std::fabs(s[i]));
  return p;
}

// An engine with the loopback renderer capturing everything mixed; frames are 20 ms (960 samples).
class AudioTest : public EngineTest {
 public:
  static constexpr double kFrame = 0.02;
  static constexpr size_t kFrameSamples = 960;
  AudioTest() {
    AudioEngine::open(AudioOutput::Loopback);
    AudioEngine::setPaused(false);
    AudioEngine::setVolume(1);
    AudioEngine::startCapture();
  }
  ~AudioTest() override { AudioEngine::takeCapture(); }
  // Plays `seconds` of 20 ms frames.
  void play(double seconds) { frames(int(std::lround(seconds / kFrame)), kFrame); }
  // The left channel of everything mixed since the last call.
  std::vector<float> heard() { return left(AudioEngine::takeCapture()); }
};

}  // namespace korva::test
