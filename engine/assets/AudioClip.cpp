/*
 * Makes sound clips and copies samples in and out of them. A clip either holds interleaved floats
 * in m_data or keeps an encoded source in m_stream, and a set m_stream sends reads through a
 * decoder and refuses writes. Offsets count sample frames, so they are multiplied by the channel
 * count before they index m_data. Each streamed GetData opens a fresh decoder, so reads share no
 * position.
 */
#include "engine/assets/AudioClip.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"

namespace korva {

AudioClip::AudioClip(int lengthSamples, int channels, int frequency)
    : m_channels(channels), m_frequency(frequency), m_data(size_t(lengthSamples) * size_t(channels), 0.f) {}

// Non-positive channels or frequency fall back to 1 and 44100, so later divisions by them stay
// valid.
AudioClip::AudioClip(AudioData data)
    : m_channels(data.channels > 0 ? data.channels : 1),
      m_frequency(data.frequency > 0 ? data.frequency : 44100),
      m_data(std::move(data.samples)) {}

AudioClip* AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
  // The product is taken in size_t because it can exceed int. The limit of 2^26 samples allows
  // 33554432 stereo frames.
  if (lengthSamples < 0 || size_t(lengthSamples) * size_t(channels > 0 ? channels : 1) > kMaxAudioSamples ||
      channels < 1 || channels > kMaxAudioChannels || frequency < 1 || frequency > 384000) {
    Log::error("Failed to create audio clip '" + name + "': length, channels or frequency out of range");
    return nullptr;
  }
  auto* clip = ObjectStore::create<AudioClip>(lengthSamples, channels, frequency);
  clip->setName(std::move(name));
  return clip;
}

AudioClip* AudioClip::CreateStreamed(std::string name, std::shared_ptr<const ByteSource> source,
                                     std::string& error) {
  auto stream = openOggStream(source, error);
  if (!stream) return nullptr;
  // This cap also lets samples() narrow the frame count to int without loss.
  if (stream->frames() * stream->channels() > int64_t(kMaxAudioSamples)) {
    error = "the sound has more than " + std::to_string(kMaxAudioSamples) + " samples";
    return nullptr;
  }
  auto* clip = ObjectStore::create<AudioClip>(0, stream->channels(), stream->frequency());
  clip->m_stream = std::move(source);
  clip->m_streamFrames = stream->frames();
  clip->setName(std::move(name));
  return clip;
}

std::unique_ptr<AudioStream> AudioClip::openStream() const {
  if (!m_stream) return nullptr;
  std::string error;
  auto stream = openOggStream(m_stream, error);
  if (!stream) Log::error("Failed to open audio stream '" + name() + "': " + error);
  return stream;
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
  if (offsetSamples < 0 || offsetSamples > samples()) return false;
  if (m_stream) {
    // Decoded on demand: the clip keeps no samples of its own.
    auto stream = openStream();
    if (!stream || !stream->seek(offsetSamples)) return false;
    size_t done = 0;
    // A read may deliver fewer frames than asked. At the end of the sound the rest of out stays
    // untouched and the result is still true.
    while (done < out.size()) {
      int n = stream->read(out.data() + done, int((out.size() - done) / size_t(m_channels)));
      if (n <= 0) break;
      done += size_t(n) * size_t(m_channels);
    }
    return true;
  }
  size_t start = size_t(offsetSamples) * size_t(m_channels);
  // For 100 stereo frames and offset 90, start is 180 and at most 20 floats are copied; offset 100
  // copies none.
  size_t n = std::min(out.size(), m_data.size() - start);
  std::copy_n(m_data.begin() + std::ptrdiff_t(start), n, out.begin());
  return true;
}

bool AudioClip::SetData(std::span<const float> in, int offsetSamples) {
  if (m_stream) return false;  // a streamed clip's samples come from its file
  if (offsetSamples < 0 || offsetSamples > samples()) return false;
  size_t start = size_t(offsetSamples) * size_t(m_channels);
  size_t n = std::min(in.size(), m_data.size() - start);
  std::copy_n(in.begin(), n, m_data.begin() + std::ptrdiff_t(start));
  return true;
}

}  // namespace korva
