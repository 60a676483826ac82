/*
 * Turns WAV and Ogg Vorbis bytes into interleaved floats, choosing the decoder by the first four
 * bytes. WAV files are walked chunk by chunk and converted sample by sample, while Ogg files go
 * through stb_vorbis once their comment header has been checked. Channel count, rate and total
 * samples are tested against the shared limits before output grows. A failure returns false with a
 * message in error, and out may already hold part of the sound by then.
 */
#include "engine/assets/AudioCodec.h"

#include <climits>
#include <cstring>
#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

namespace korva {

namespace {
// Builds the little-endian value from single bytes, so p needs no alignment and the host's byte
// order doesn't matter.
uint16_t u16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
bool startsWith(std::span<const uint8_t> b, const char* tag, size_t at = 0) {
  size_t n = std::strlen(tag);
  return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}

// Integer samples are divided by half their range, so the lowest value maps to -1 and the highest
// lands just below 1. Float samples pass through unscaled and unclamped. The caller must have
// checked bits, since the last case takes anything else as 32-bit.
float sampleAt(const uint8_t* p, int bits, bool isFloat) {
  if (isFloat) {
    if (bits == 32) {
      float f;
      uint32_t v = u32(p);
      std::memcpy(&f, &v, 4);
      return f;
    }
    uint64_t v = uint64_t(u32(p)) | (uint64_t(u32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &v, 8);
    return float(d);
  }
  switch (bits) {
    case 8:
      // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1 and 192 gives 0.5.
      return (float(p[0]) - 128.f) / 128.f;
    case 16:
      return float(int16_t(u16(p))) / 32768.f;
    case 24: {
      // The three bytes go to the top of the word so that the shift back down copies the sign bit.
      // Bytes FF FF FF become 0xFFFFFF00 and then -1.
      int32_t v = int32_t((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) >> 8;
      return float(v) / 8388608.f;
    }
    default:
      return float(double(int32_t(u32(p))) / 2147483648.0);
  }
}
// The decoder trusts the counts in the comment header (the second packet) and crashes when a list
// that big can't be allocated, so they are checked against the packet's size first.
}  // namespace

// Gathers the comment packet from the Ogg pages, then walks its length fields without reading past
// what was gathered. It returns true for a packet too short to hold a vendor length or a comment
// count, leaving that refusal to the decoder.
bool checkVorbisComments(std::span<const uint8_t> b, std::string& error) {
  // The decoder reads the comment packet from the second page on, following continued pages only.
  std::vector<uint8_t> packet;
  size_t pos = 0;
  // A page is a 27-byte header whose last byte counts the segments, then one length byte per
  // segment, then the data.
  for (int page = 0; pos + 27 <= b.size() && std::memcmp(b.data() + pos, "OggS", 4) == 0; ++page) {
    bool continued = (b[pos + 5] & 1) != 0;
    size_t segments = b[pos + 26];
    if (pos + 27 + segments > b.size()) break;
    const uint8_t* lacing = b.data() + pos + 27;
    size_t data = pos + 27 + segments;
    // Page 0 carries the identification header, so collecting starts at page 1. A later page
    // without the continued flag begins another packet.
    if (page >= 2 && !continued) break;
    bool ended = false;
    for (size_t i = 0; i < segments && page >= 1 && !ended; ++i) {
      size_t len = lacing[i];
      if (data < b.size()) {
        size_t take = std::min(len, b.size() - data);
        packet.insert(packet.end(), b.data() + data, b.data() + data + take);
      }
      data += len;
      // A segment of 255 bytes means the packet goes on, and a shorter one ends it: 600 bytes are
      // stored as 255, 255 and 90.
      ended = len < 255;
    }
    if (ended) break;
    size_t total = 0;
    for (size_t i = 0; i < segments; ++i) total += lacing[i];
    pos = pos + 27 + segments + total;
  }
  auto damaged = [&] {
    error = "the Ogg Vorbis comment header is damaged";
    return false;
  };
  size_t at = 7;                            // packet type and "vorbis"
  if (packet.size() < at + 4) return true;  // the decoder refuses what is too short by itself
  uint32_t vendor = u32(packet.data() + at);
  at += 4;
  // Comparing with the bytes left, instead of adding to at first, can't overflow and keeps at
  // within the packet.
  if (vendor > packet.size() - at) return damaged();
  at += vendor;
  if (packet.size() - at < 4) return true;
  uint32_t count = u32(packet.data() + at);
  at += 4;
  // Each comment needs at least its 4-byte length, so 40 remaining bytes allow 10 comments at
  // most. This also makes the first length read below stay in bounds.
  if (count > (packet.size() - at) / 4) return damaged();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t len = u32(packet.data() + at);
    at += 4;
    if (len > packet.size() - at) return damaged();
    at += len;
    if (i + 1 < count && packet.size() - at < 4) return damaged();
  }
  return true;
}

bool decodeWav(std::span<const uint8_t> bytes, AudioData& out, std::string& error) {
  if (!startsWith(bytes, "RIFF") || !startsWith(bytes, "WAVE", 8)) {
    error = "not a WAV file (no RIFF/WAVE header)";
    return false;
  }
  size_t pos = 12;
  bool haveFormat = false;
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  while (pos + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + pos;
    size_t size = u32(chunk + 4);
    size_t avail = bytes.size() - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The fields read below reach 24 bytes into the chunk, header included, so a shorter chunk
      // must be refused first.
      if (size < 16 || size > avail) {
        error = "the format chunk is damaged";
        return false;
      }
      format = u16(chunk + 8);
      channels = u16(chunk + 10);
      rate = u32(chunk + 12);
      bits = u16(chunk + 22);
      if (format == 0xFFFE && size >= 40) format = u16(chunk + 8 + 24);  // extensible: the sub-format
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Streamed files may leave the size unset; take what is there.
      data = chunk + 8;
      // The walk stops at the sample data, so a format chunk has to come before it to be found.
      dataSize = std::min(size, avail);
      break;
    }
    if (size > avail) break;
    // Chunks are padded to an even size: one of 5 bytes takes 8 + 5 + 1 = 14. The test above keeps
    // a false size from carrying pos far past the end.
    pos += 8 + size + (size & 1);
  }
  if (!haveFormat) {
    error = "no format chunk";
    return false;
  }
  if (!data) {
    error = "no data chunk";
    return false;
  }
  bool isFloat = format == 3;
  if (format != 1 && format != 3) {
    error = "unsupported sample format " + std::to_string(format) + " (only PCM and float)";
    return false;
  }
  bool bitsOk = isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!bitsOk) {
    error = "unsupported sample size of " + std::to_string(bits) + " bits";
    return false;
  }
  if (channels < 1 || channels > kMaxAudioChannels) {
    error = "unsupported channel count " + std::to_string(channels);
    return false;
  }
  if (rate < 1 || rate > 384000) {
    error = "unsupported sample rate " + std::to_string(rate);
    return false;
  }
  size_t step = size_t(bits / 8);
  size_t frameBytes = step * size_t(channels);
  // Division drops an incomplete last frame. For 16-bit stereo a frame is 4 bytes, so 1002 bytes
  // give 250 frames.
  size_t frames = dataSize / frameBytes;
  if (frames * size_t(channels) > kMaxAudioSamples) {
    error = "the sound has more than " + std::to_string(kMaxAudioSamples) + " samples";
    return false;
  }
  out.channels = channels;
  out.frequency = int(rate);
  out.samples.resize(frames * size_t(channels));
  for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = sampleAt(data + i * step, bits, isFloat);
  return true;
}

bool decodeOgg(std::span<const uint8_t> bytes, AudioData& out, std::string& error) {
  if (!startsWith(bytes, "OggS")) {
    error = "not an Ogg file (no OggS header)";
    return false;
  }
  // This limit also keeps the size within int, which the decoder's open call takes.
  if (bytes.size() > kMaxOggFileSize) {
    error = "the file is larger than " + std::to_string(kMaxOggFileSize >> 20) + " MB";
    return false;
  }
  if (!checkVorbisComments(bytes, error)) return false;
  int err = 0;
  // Room for the decoder's tables, and for comments as long as the file itself.
  VorbisMemoryScope memory(kVorbisMemoryBudget + 4 * bytes.size());
  stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), int(bytes.size()), &err, nullptr);
  if (!v) {
    error = "not a readable Ogg Vorbis stream (decoder error " + std::to_string(err) + ")";
    return false;
  }
  stb_vorbis_info info = stb_vorbis_get_info(v);
  if (info.channels < 1 || info.channels > kMaxAudioChannels || info.sample_rate < 1 ||
      info.sample_rate > 384000) {
    stb_vorbis_close(v);
    error = "unsupported stream (" + std::to_string(info.channels) + " channels at " +
            std::to_string(info.sample_rate) + " Hz)";
    return false;
  }
  out.channels = info.channels;
  out.frequency = int(info.sample_rate);
  out.samples.clear();
  // Decode frame by frame so that the output never grows past the length limit.
  for (;;) {
    float** channelData = nullptr;
    // The decoder returns one array per channel, held in its own buffers, so the samples are
    // copied out before the next call.
    int n = stb_vorbis_get_frame_float(v, nullptr, &channelData);
    if (n <= 0) break;
    if (out.samples.size() + size_t(n) * size_t(info.channels) > kMaxAudioSamples) {
      stb_vorbis_close(v);
      error = "the sound has more than " + std::to_string(kMaxAudioSamples) + " samples";
      return false;
    }
    size_t base = out.samples.size();
    out.samples.resize(base + size_t(n) * size_t(info.channels));
    // Interleaves the block: in stereo, frame 3 of channel 1 lands at base + 7.
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < info.channels; ++c)
        out.samples[base + size_t(i) * size_t(info.channels) + size_t(c)] = channelData[c][i];
  }
  // The error has to be read before closing frees the decoder.
  int last = stb_vorbis_get_error(v);
  stb_vorbis_close(v);
  // A decoder error fails the call only when nothing was decoded; samples gathered before the
  // damage are kept.
  if (out.samples.empty() && last != VORBIS__no_error && last != VORBIS_unexpected_eof) {
    error = "the stream is damaged (decoder error " + std::to_string(last) + ")";
    return false;
  }
  return true;
}

bool looksLikeOgg(std::span<const uint8_t> firstBytes) {
  return startsWith(firstBytes, "OggS");
}

bool decodeAudio(std::span<const uint8_t> bytes, AudioData& out, std::string& error) {
  if (startsWith(bytes, "OggS")) return decodeOgg(bytes, out, error);
  if (startsWith(bytes, "RIFF")) return decodeWav(bytes, out, error);
  error = "not a WAV or Ogg Vorbis file";
  return false;
}

}  // namespace korva
