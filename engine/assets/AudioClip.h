#pragma once
// A sound: interleaved float samples in memory, or an encoded stream decoded while it plays.
#include <memory>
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

  // Makes a clip that decodes `source` (Ogg Vorbis) while it plays; nullptr with `error` when its
  // headers are damaged.
  static AudioClip* CreateStreamed(std::string name, std::shared_ptr<const ByteSource> source,
                                   std::string& error);
  // Makes a silent clip of the length (sample frames), channel count and rate; nullptr when out of range.
  static AudioClip* Create(std::string name, int lengthSamples, int channels, int frequency);

  // Channel count and sample rate (Hz).
  int channels() const { return m_channels; }
  int frequency() const { return m_frequency; }
  // Length in sample frames.
  int samples() const {
    if (m_stream) return int(m_streamFrames);
    return m_channels ? int(m_data.size() / size_t(m_channels)) : 0;
  }
  // True for a clip that streams (its data() is empty).
  bool streamed() const { return m_stream != nullptr; }
  // A new decoder at the clip's start (streamed clips); nullptr otherwise or when it can't be opened.
  std::unique_ptr<AudioStream> openStream() const;
  // Length in seconds.
  float length() const { return m_frequency ? float(samples()) / float(m_frequency) : 0.f; }

  template <class D>
  static void describe(D& d) {
    d.property("length", getter<&AudioClip::length>);
    d.property("samples", getter<&AudioClip::samples>);
    d.property("channels", getter<&AudioClip::channels>);
    d.property("frequency", getter<&AudioClip::frequency>);
    d.property("streamed", getter<&AudioClip::streamed>);
  }
  // Interleaved samples (empty for a streamed clip).
  const std::vector<float>& data() const { return m_data; }
  // Copies samples starting at a sample frame into out (as many as fit); false when offset is out of range.
  bool GetData(std::span<float> out, int offsetSamples) const;
  // Overwrites samples starting at a sample frame; false when offset is out of range.
  bool SetData(std::span<const float> in, int offsetSamples);

 private:
  int m_channels = 1;
  int m_frequency = 44100;
  std::vector<float> m_data;
  std::shared_ptr<const ByteSource> m_stream;
  int64_t m_streamFrames = 0;
};

}  // namespace korva
