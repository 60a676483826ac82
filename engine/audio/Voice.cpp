#include "engine/audio/Voice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <unordered_map>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"

namespace korva {

namespace {
// Streams keep this many buffers of this many frames queued: 340 ms at 48 kHz, several times what the
// engine mixes between two refills.
constexpr int kQueueLength = 4;
constexpr int kChunkFrames = 4096;

struct ClipBuffers {
  Ref<AudioClip> clip;
  ALuint stereo = 0;  // 2D: left and right as they are (mono copied to both)
  ALuint mono = 0;    // 3D: one channel to place in space
};
// Never destroyed: sources and the exit handler may reach it during static destruction.
std::unordered_map<int, ClipBuffers>& clipBuffers() {
  static auto* m = new std::unordered_map<int, ClipBuffers>;
  return *m;
}

// Interleaved samples of any channel count to stereo (mono doubled; past two, the first two) or mono
// (the channels' mean).
void convert(const float* in, int channels, size_t frames, bool mono, std::vector<float>& out) {
  out.resize(frames * (mono ? 1 : 2));
  for (size_t i = 0; i < frames; ++i) {
    const float* f = in + i * size_t(channels);
    if (mono) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += f[c];
      out[i] = sum / float(channels);
    } else {
      out[2 * i] = f[0];
      out[2 * i + 1] = channels > 1 ? f[1] : f[0];
    }
  }
}

void upload(ALuint buffer, const float* samples, int channels, size_t frames, int rate, bool mono,
            std::vector<float>& scratch) {
  convert(samples, channels, frames, mono, scratch);
  alBufferData(buffer, mono ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, scratch.data(),
               ALsizei(scratch.size() * sizeof(float)), rate);
}

ALuint bufferOf(AudioClip* clip, bool mono) {
  ClipBuffers& b = clipBuffers()[clip->GetInstanceID()];
  if (b.clip.get() != clip) {
    // A new clip, or an id reused after its clip was destroyed and not yet swept.
    if (b.stereo) alDeleteBuffers(1, &b.stereo);
    if (b.mono) alDeleteBuffers(1, &b.mono);
    b = {clip, 0, 0};
  }
  ALuint& id = mono ? b.mono : b.stereo;
  if (!id) {
    std::vector<float> scratch;
    alGenBuffers(1, &id);
    upload(id, clip->data().data(), clip->channels(), size_t(clip->samples()), clip->frequency(), mono, scratch);
  }
  return id;
}
}  // namespace

std::vector<Voice*>& liveVoices() {
  static auto* v = new std::vector<Voice*>;
  return *v;
}

void sweepClipBuffers() {
  auto& m = clipBuffers();
  for (auto it = m.begin(); it != m.end();) {
    if (it->second.clip) {
      ++it;
      continue;
    }
    // No voice holds the buffers of a destroyed clip: voices stop when their clip goes.
    if (it->second.stereo) alDeleteBuffers(1, &it->second.stereo);
    if (it->second.mono) alDeleteBuffers(1, &it->second.mono);
    it = m.erase(it);
  }
}

void releaseClipBuffers() {
  for (auto& [id, b] : clipBuffers()) {
    if (b.stereo) alDeleteBuffers(1, &b.stereo);
    if (b.mono) alDeleteBuffers(1, &b.mono);
  }
  clipBuffers().clear();
}

Voice::Voice() {
  liveVoices().push_back(this);
}

Voice::~Voice() {
  release();
  std::erase(liveVoices(), this);
}

void Voice::release() {
  if (m_source && AudioEngine::isOpen()) {
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    alDeleteSources(1, &m_source);
    for (const Queued& q : m_queued) m_freeBuffers.push_back(q.buffer);
    if (!m_freeBuffers.empty()) alDeleteBuffers(ALsizei(m_freeBuffers.size()), m_freeBuffers.data());
  }
  m_source = 0;
  m_queued.clear();
  m_freeBuffers.clear();
  m_stream.reset();
  m_clip = nullptr;
  m_startAt = -1;
  m_paused = false;
}

void Voice::applyParams() {
  if (!m_source) return;
  alSourcef(m_source, AL_GAIN, m_gain);
  alSourcef(m_source, AL_PITCH, m_pitch);
  if (m_spatial)
    alSource3f(m_source, AL_POSITION, m_position.x, m_position.y, -m_position.z);  // OpenAL is right-handed
  else
    alSource3f(m_source, AL_POSITION, 0, 0, 0);
}

bool Voice::play(AudioClip* clip, int64_t fromFrame, bool loop, bool spatial, int64_t startAt) {
  stop();
  if (!clip || clip->isDestroyed() || clip->samples() <= 0 || !AudioEngine::ensureOpen()) return false;
  if (!m_source) {
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) {
      m_source = 0;
      Log::error("Failed to play audio clip '" + clip->name() + "': no more OpenAL sources");
      return false;
    }
  }
  m_clip = clip;
  m_bound = true;
  m_loop = loop;
  m_spatial = spatial;
  m_paused = false;
  fromFrame = std::clamp<int64_t>(fromFrame, 0, clip->samples() - 1);
  // 2D sounds bypass panning and distance: a sample of the clip is heard as it is, times the gain.
  alSourcei(m_source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
  alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, spatial ? AL_FALSE : AL_TRUE);
  if (clip->streamed()) {
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    if (!startStream(fromFrame)) {
      m_clip = nullptr;
      m_bound = false;
      return false;
    }
  } else {
    alSourcei(m_source, AL_BUFFER, ALint(bufferOf(clip, spatial)));
    alSourcei(m_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    m_startFrame = fromFrame;
  }
  applyParams();
  m_startAt = std::max<int64_t>(startAt, 0);
  startIfDue(AudioEngine::clock());
  return true;
}

bool Voice::startStream(int64_t fromFrame) {
  m_stream = m_clip->openStream();
  if (!m_stream) return false;
  if (fromFrame > 0 && !m_stream->seek(fromFrame)) fromFrame = 0, m_stream->seek(0);
  m_decodeFrame = fromFrame;
  m_streamEnded = false;
  while (int(m_queued.size()) < kQueueLength && !m_streamEnded) queueChunk();
  return !m_queued.empty();
}

void Voice::queueChunk() {
  int channels = m_stream->channels();
  std::vector<float> decoded(size_t(kChunkFrames) * size_t(channels));
  int n = m_stream->read(decoded.data(), kChunkFrames);
  if (n <= 0 && m_loop && m_decodeFrame > 0) {
    // The loop point: a chunk never spans it, so every queued buffer knows its clip frame.
    m_stream->seek(0);
    m_decodeFrame = 0;
    n = m_stream->read(decoded.data(), kChunkFrames);
  }
  if (n <= 0) {
    m_streamEnded = true;
    return;
  }
  ALuint buffer;
  if (m_freeBuffers.empty()) {
    alGenBuffers(1, &buffer);
  } else {
    buffer = m_freeBuffers.back();
    m_freeBuffers.pop_back();
  }
  upload(buffer, decoded.data(), channels, size_t(n), m_stream->frequency(), m_spatial, m_scratch);
  alSourceQueueBuffers(m_source, 1, &buffer);
  m_queued.push_back({buffer, m_decodeFrame, n});
  m_decodeFrame += n;
}

void Voice::clearQueue() {
  if (!m_source) return;
  alSourceStop(m_source);
  alSourcei(m_source, AL_BUFFER, 0);
  for (const Queued& q : m_queued) m_freeBuffers.push_back(q.buffer);
  m_queued.clear();
}

void Voice::pump() {
  if (!m_source || !m_stream) return;
  ALint processed = 0;
  alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && !m_queued.empty()) {
    ALuint b = m_queued.front().buffer;
    alSourceUnqueueBuffers(m_source, 1, &b);
    m_queued.pop_front();
    m_freeBuffers.push_back(b);
  }
  while (int(m_queued.size()) < kQueueLength && !m_streamEnded) queueChunk();
  // A source that ran dry before a refill (a long frame) carries on from the new buffers.
  ALint state = 0;
  alGetSourcei(m_source, AL_SOURCE_STATE, &state);
  if (state == AL_STOPPED && !m_paused && m_startAt < 0 && !m_queued.empty()) alSourcePlay(m_source);
  if (state == AL_STOPPED && m_queued.empty() && m_streamEnded) m_stream.reset();
}

void Voice::startIfDue(int64_t clock) {
  if (m_startAt < 0 || m_paused || clock < m_startAt || !m_source) return;
  m_startAt = -1;
  alSourcePlay(m_source);
  if (!m_stream && m_startFrame > 0) alSourcei(m_source, AL_SAMPLE_OFFSET, ALint(m_startFrame));
}

void Voice::stop() {
  if (m_source) {
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
  }
  for (const Queued& q : m_queued) m_freeBuffers.push_back(q.buffer);
  m_queued.clear();
  m_stream.reset();
  m_clip = nullptr;
  m_bound = false;
  m_startAt = -1;
  m_paused = false;
}

void Voice::pause() {
  if (!m_clip) return;
  m_paused = true;
  if (m_source) alSourcePause(m_source);
}

void Voice::resume() {
  if (!m_paused) return;
  m_paused = false;
  if (m_startAt >= 0) {
    startIfDue(AudioEngine::clock());
    return;
  }
  if (m_source) alSourcePlay(m_source);
}

void Voice::setLoop(bool loop) {
  m_loop = loop;
  if (m_source && !m_stream) alSourcei(m_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  // A stream that already reached its end without looping has nothing more to give.
}

void Voice::setGain(float gain) {
  m_gain = std::clamp(gain, 0.f, 1.f);
  if (m_source) alSourcef(m_source, AL_GAIN, m_gain);
}

void Voice::setPitch(float pitch) {
  // OpenAL plays forward only; a pitch of 0 or less holds the sound nearly still.
  m_pitch = std::clamp(pitch, 1e-3f, 16.f);
  if (m_source) alSourcef(m_source, AL_PITCH, m_pitch);
}

void Voice::setPosition(Vector3 position) {
  m_position = position;
  if (m_source && m_spatial) alSource3f(m_source, AL_POSITION, position.x, position.y, -position.z);
}

bool Voice::active() const {
  if (!m_clip || !m_source) return false;
  if (m_startAt >= 0) return !m_paused;
  ALint state = 0;
  alGetSourcei(m_source, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) return true;
  // A stream between running dry and its refill still plays.
  return m_stream && !m_paused && state == AL_STOPPED && !m_streamEnded;
}

int64_t Voice::position() const {
  if (!m_clip || !m_source) return 0;
  if (m_startAt >= 0) return m_stream ? (m_queued.empty() ? 0 : m_queued.front().start) : m_startFrame;
  ALint offset = 0;
  alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
  if (!m_stream) return offset;
  int64_t rest = offset;
  for (const Queued& q : m_queued) {
    if (rest < q.frames) return q.start + rest;
    rest -= q.frames;
  }
  return m_decodeFrame;
}

void Voice::seek(int64_t frame) {
  AudioClip* clip = m_clip.get();
  if (!clip || !m_source) return;
  frame = std::clamp<int64_t>(frame, 0, std::max(0, clip->samples() - 1));
  if (!m_stream) {
    if (m_startAt >= 0)
      m_startFrame = frame;
    else
      alSourcei(m_source, AL_SAMPLE_OFFSET, ALint(frame));
    return;
  }
  ALint state = 0;
  alGetSourcei(m_source, AL_SOURCE_STATE, &state);
  clearQueue();
  m_stream->seek(frame);
  m_decodeFrame = frame;
  m_streamEnded = false;
  while (int(m_queued.size()) < kQueueLength && !m_streamEnded) queueChunk();
  if (state == AL_PLAYING) alSourcePlay(m_source);
  if (state == AL_PAUSED) {
    alSourcePlay(m_source);
    alSourcePause(m_source);
  }
}

}  // namespace korva
