#pragma once
// Test sounds made in the test, and a look at what the loopback renderer mixed.
#include <algorithm>
#include <cmath>
#include <cstdint>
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

// A mono clip of deterministic noise: any 100 samples of it are found in one place only.
inline AudioClip* noiseClip(float seconds, float amplitude = 0.5f, uint32_t seed = 1, int rate = AudioEngine::kSampleRate) {
  int n = int(seconds * float(rate));
  std::vector<float> s(static_cast<size_t>(n));
  uint32_t x = seed * 2654435761u + 12345u;
  for (int i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    s[size_t(i)] = amplitude * (float(x >> 8) / float(1u << 24) * 2 - 1);
  }
  AudioClip* clip = AudioClip::Create("noise", n, 1, rate);
  clip->SetData(s, 0);
  return clip;
}

// A mono clip holding one value throughout.
inline AudioClip* constantClip(float seconds, float value, int rate = AudioEngine::kSampleRate) {
  int n = int(seconds * float(rate));
  std::vector<float> s(static_cast<size_t>(n), value);
  AudioClip* clip = AudioClip::Create("constant", n, 1, rate);
  clip->SetData(s, 0);
  return clip;
}

// The largest difference between heard[at + i] and gain * clip[from + i] over n samples.
inline float mismatch(const std::vector<float>& heard, size_t at, const AudioClip* clip, size_t from, size_t n,
                      float gain = 1) {
  float worst = 0;
  for (size_t i = 0; i < n; ++i) {
    if (at + i >= heard.size() || from + i >= clip->data().size()) return 1e9f;
    worst = std::max(worst, std::fabs(heard[at + i] - gain * clip->data()[from + i]));
  }
  return worst;
}

// Where in heard[lo, hi) the clip's first n samples (times gain) begin, or -1.
inline long findClip(const std::vector<float>& heard, size_t lo, size_t hi, const AudioClip* clip, float gain,
                     size_t n = 200) {
  for (size_t at = lo; at < hi; ++at)
    if (mismatch(heard, at, clip, 0, n, gain) < 1e-3f) return long(at);
  return -1;
}

// The mean of heard[from, to).
inline float mean(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += s[i];
  return float(sum / double(to - from));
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
