#pragma once
// Sound files to float samples; pure functions, safe on any thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/ByteSource.h"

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
// The memory of one long-lived Ogg Vorbis decoder (a stream): its budget and the blocks it holds between
// calls. Whatever is left is freed with the arena.
class VorbisArena {
 public:
  explicit VorbisArena(size_t budget) : m_budget(budget) {}
  ~VorbisArena();
  VorbisArena(const VorbisArena&) = delete;
  VorbisArena& operator=(const VorbisArena&) = delete;

 private:
  friend class VorbisArenaUse;
  size_t m_budget;
  void* m_blocks = nullptr;
};
// While alive, the decoder's allocations on this thread come from (and go back to) the arena.
class VorbisArenaUse {
 public:
  explicit VorbisArenaUse(VorbisArena& arena);
  ~VorbisArenaUse();
  VorbisArenaUse(const VorbisArenaUse&) = delete;
  VorbisArenaUse& operator=(const VorbisArenaUse&) = delete;

 private:
  VorbisArena& m_arena;
  size_t m_savedBudget;
  void* m_savedBlocks;
};
// Decodes a WAV or Ogg Vorbis file, told apart by their first bytes.
bool decodeAudio(std::span<const uint8_t> bytes, AudioData& out, std::string& error);

// A sound decoded a little at a time: only the decoder's tables and one read buffer are in memory,
// whatever the sound's length. One stream is used by one thread at a time.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  int channels() const { return m_channels; }
  int frequency() const { return m_frequency; }
  // Length in sample frames.
  int64_t frames() const { return m_frames; }
  // Decodes up to `frames` frames of interleaved samples into out; returns how many (0 at the end).
  virtual int read(float* out, int frames) = 0;
  // Moves to a sample frame; false when the stream can't.
  virtual bool seek(int64_t frame) = 0;

 protected:
  int m_channels = 0;
  int m_frequency = 0;
  int64_t m_frames = 0;
};
// Opens an Ogg Vorbis stream over encoded bytes; nullptr with `error` when the headers are damaged.
std::unique_ptr<AudioStream> openOggStream(std::shared_ptr<const ByteSource> source, std::string& error);
// True when the bytes begin like an Ogg file.
bool looksLikeOgg(std::span<const uint8_t> firstBytes);

}  // namespace korva
