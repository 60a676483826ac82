// Ogg Vorbis streams: the decoder reads encoded bytes through a FILE* whose reads go to an
// ByteSource, and allocates from an arena of the stream's own, within the decoder's budget.
#include <stdio.h>

#include <algorithm>
#include <cstring>

#include "engine/assets/AudioCodec.h"
#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

namespace korva {

bool checkVorbisComments(std::span<const uint8_t> b, std::string& error);

namespace {

// The FILE* side: a read position over the source.
struct Cookie {
  std::shared_ptr<const ByteSource> source;
  uint64_t pos = 0;
};

// Follows the fopencookie contract: 0 means end of data, -1 an error. Reads are cut at the
// source's end, so with 100 bytes and pos 96 a request for 4096 takes 4.
ssize_t cookieRead(void* c, char* buf, size_t n) {
  auto* k = static_cast<Cookie*>(c);
  uint64_t size = k->source->size();
  if (k->pos >= size) return 0;
  size_t take = size_t(std::min<uint64_t>(n, size - k->pos));
  if (!k->source->read(k->pos, buf, take)) return -1;
  k->pos += take;
  return ssize_t(take);
}

// Seeking past the end is accepted, and the next read then returns 0. The new absolute position
// must go back through offset, as stdio relies on it: SEEK_END with -4 on 100 bytes gives 96.
int cookieSeek(void* c, off64_t* offset, int whence) {
  auto* k = static_cast<Cookie*>(c);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(k->pos) : int64_t(k->source->size());
  int64_t to = base + *offset;
  if (to < 0) return -1;
  k->pos = uint64_t(to);
  *offset = to;
  return 0;
}

int cookieClose(void* c) {
  delete static_cast<Cookie*>(c);
  return 0;
}

// Enough of the file's start to hold its header packets (for the comment check).
constexpr size_t kHeaderPrefix = size_t(256) << 10;

// Ties one decoder to its FILE and its arena. Each step that enters the decoder first opens a
// VorbisArenaUse, so that its allocations and frees meet the same arena.
class OggStream : public AudioStream {
 public:
  // The decoder closes before the FILE it reads from. Either pointer may still be null after a
  // failed open().
  ~OggStream() override {
    VorbisArenaUse use(m_arena);
    if (m_vorbis) stb_vorbis_close(m_vorbis);
    if (m_file) fclose(m_file);
  }

  bool open(std::shared_ptr<const ByteSource> source, std::string& error) {
    uint64_t size = source->size();
    std::vector<uint8_t> prefix(size_t(std::min<uint64_t>(size, kHeaderPrefix)));
    if (!source->read(0, prefix.data(), prefix.size())) {
      error = "the encoded bytes can't be read";
      return false;
    }
    if (!looksLikeOgg(prefix)) {
      error = "not an Ogg file (no OggS header)";
      return false;
    }
    // Runs on the prefix alone, so a rejected file never reaches the decoder.
    if (!checkVorbisComments(prefix, error)) return false;
    VorbisArenaUse use(m_arena);
    // The FILE owns the Cookie, which cookieClose deletes on fclose; the Cookie's shared_ptr keeps
    // the source alive until then. The null write function makes the stream read-only.
    m_file = fopencookie(new Cookie{source, 0}, "r", {cookieRead, nullptr, cookieSeek, cookieClose});
    if (!m_file) {
      error = "the encoded bytes can't be read";
      return false;
    }
    int err = 0;
    // The 0 leaves the FILE open when the decoder closes, since the destructor closes it itself.
    m_vorbis = stb_vorbis_open_file_section(m_file, 0, &err, nullptr, unsigned(size));
    if (!m_vorbis) {
      error = "not a readable Ogg Vorbis stream (decoder error " + std::to_string(err) + ")";
      return false;
    }
    stb_vorbis_info info = stb_vorbis_get_info(m_vorbis);
    if (info.channels < 1 || info.channels > kMaxAudioChannels || info.sample_rate < 1 ||
        info.sample_rate > 384000) {
      error = "unsupported stream (" + std::to_string(info.channels) + " channels at " +
              std::to_string(info.sample_rate) + " Hz)";
      return false;
    }
    m_channels = info.channels;
    m_frequency = int(info.sample_rate);
    m_frames = stb_vorbis_stream_length_in_samples(m_vorbis);
    // Puts the decoder at the first frame, so a new stream can be read without a seek.
    stb_vorbis_seek_start(m_vorbis);
    return true;
  }

  int read(float* out, int frames) override {
    if (!m_vorbis || frames <= 0) return 0;
    VorbisArenaUse use(m_arena);
    // The decoder takes a count of floats but returns frames: 512 stereo frames are asked for as
    // 1024 and yield at most 512.
    return stb_vorbis_get_samples_float_interleaved(m_vorbis, m_channels, out, frames * m_channels);
  }

  bool seek(int64_t frame) override {
    if (!m_vorbis || frame < 0) return false;
    VorbisArenaUse use(m_arena);
    if (frame == 0) return stb_vorbis_seek_start(m_vorbis) != 0;
    // Targets beyond the end are clamped to the length, which also bounds the value before the
    // cast to unsigned.
    if (frame >= m_frames) frame = m_frames;
    return stb_vorbis_seek(m_vorbis, unsigned(frame)) != 0;
  }

 private:
  VorbisArena m_arena{kVorbisMemoryBudget};  // first member: destroyed last
  FILE* m_file = nullptr;
  stb_vorbis* m_vorbis = nullptr;
};

}  // namespace

std::unique_ptr<AudioStream> openOggStream(std::shared_ptr<const ByteSource> source, std::string& error) {
  if (!source) {
    error = "no encoded bytes";
    return nullptr;
  }
  auto stream = std::make_unique<OggStream>();
  // On failure the unique_ptr destroys the half-opened stream, releasing whatever open() had
  // acquired.
  if (!stream->open(std::move(source), error)) return nullptr;
  return stream;
}

}  // namespace korva
