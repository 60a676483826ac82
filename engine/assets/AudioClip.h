#pragma once
// A sound in memory: interleaved float samples with their channel count and rate.
#include <span>
#include <string>
#include <vector>

#include "engine/assets/AudioCodec.h"
#include "engine/core/Object.h"

namespace korva {

class AudioClip : public Object {
  KORVA_OBJECT(AudioClip, Object)
 public:
  // A silent clip; use Create from game code.
  AudioClip(int lengthSamples, int channels, int frequency);
  // A clip holding decoded samples.
  explicit AudioClip(AudioData data);

  // Makes a silent clip of the length (sample frames), channel count and rate; nullptr when out of range.
  static AudioClip* Create(std::string name, int lengthSamples, int channels, int frequency);

  // Channel count and sample rate (Hz).
  int channels() const { return m_channels; }
  int frequency() const { return m_frequency; }
  // Length in sample frames.
  int samples() const { return m_channels ? int(m_data.size() / size_t(m_channels)) : 0; }
  // Length in seconds.
  float length() const { return m_frequency ? float(samples()) / float(m_frequency) : 0.f; }
  // Interleaved samples.
  const std::vector<float>& data() const { return m_data; }
  // Copies samples starting at a sample frame into out (as many as fit); false when offset is out of range.
  bool GetData(std::span<float> out, int offsetSamples) const;
  // Overwrites samples starting at a sample frame; false when offset is out of range.
  bool SetData(std::span<const float> in, int offsetSamples);

 private:
  int m_channels = 1;
  int m_frequency = 44100;
  std::vector<float> m_data;
};

}  // namespace korva
