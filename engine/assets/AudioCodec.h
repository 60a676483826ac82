#pragma once
// Sound files to float samples; pure functions, safe on any thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korva {

// The longest sound a file may decode to, in sample frames (about 30 minutes at 48 kHz).
constexpr size_t kMaxAudioFrames = size_t(48000) * 60 * 30;
constexpr int kMaxAudioChannels = 8;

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
// Decodes a WAV or Ogg Vorbis file, told apart by their first bytes.
bool decodeAudio(std::span<const uint8_t> bytes, AudioData& out, std::string& error);

}  // namespace korva
