#pragma once
// Sound files to float samples; pure functions, safe on any thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korva {

// The most samples (frames times channels) a file may decode to: 256 MB of floats, over 11 minutes
// of 48 kHz stereo. A tiny damaged stream can't grow past it.
constexpr size_t kMaxAudioSamples = size_t(1) << 26;
constexpr int kMaxAudioChannels = 8;
// The most memory the Ogg Vorbis decoder may hold for its tables while decoding one file.
constexpr size_t kVorbisMemoryBudget = size_t(32) << 20;
// The largest Ogg Vorbis file that is decoded.
constexpr size_t kMaxOggFileSize = size_t(256) << 20;

// Decoded sound: interleaved samples in -1..1.
struct AudioData {
  int channels = 0;
  int frequency = 0;
  std::vector<float> samples;
  size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Decodes a WAV file (PCM 8/16/24/32-bit or 32/64-bit float); false with `error` on failure.
bool decodeWav(std::span<const uint8_t> bytes, AudioData& out, std::string& error);
// Decodes an Ogg Vorbis file; false with `error` on failure.
bool decodeOgg(std::span<const uint8_t> bytes, AudioData& out, std::string& error);
// While alive, lets the Ogg Vorbis decoder take up to `budget` bytes on this thread; frees whatever
// it still holds when it ends. decodeOgg opens one.
class VorbisMemoryScope {
 public:
  explicit VorbisMemoryScope(size_t budget);
  ~VorbisMemoryScope();
  VorbisMemoryScope(const VorbisMemoryScope&) = delete;
  VorbisMemoryScope& operator=(const VorbisMemoryScope&) = delete;
};
// Decodes a WAV or Ogg Vorbis file, told apart by their first bytes.
bool decodeAudio(std::span<const uint8_t> bytes, AudioData& out, std::string& error);

}  // namespace korva
