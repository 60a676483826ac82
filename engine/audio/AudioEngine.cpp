/*
 * Runs one OpenAL output for the whole program, with its state in a single static object. Each
 * frame syncs the sources, turns elapsed seconds into whole sample frames, advances the clock by
 * them and then cleans up finished sounds. With loopback the engine mixes those frames itself and
 * passes them to the capture and the recording; a real device mixes on its own and the clock only
 * times delayed starts. Volume and pause outlive a closed output and are applied again at the next
 * open.
 */
#include "engine/audio/AudioEngine.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Voice.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"

namespace korva {

namespace {
// The most frames mixed in one go: delayed sounds start on their exact frame and streams refill
// between slices, so a long frame never runs a stream dry.
constexpr int kSliceFrames = 1024;

struct State {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  LPALCDEVICEPAUSESOFT devicePause = nullptr;
  LPALCDEVICERESUMESOFT deviceResume = nullptr;
  int64_t clock = 0;
  double owed = 0;  // fraction of a frame carried to the next frame's mix
  bool capturing = false;
  std::vector<float> capture;
  WavWriter recording;
  std::vector<float> slice;
  bool paused = false;
  float volume = 1;
};
// Never destroyed: the exit handler closes the output (and a recording) through it.
State& st() {
  static auto* s = new State;
  return *s;
}

bool openLoopback(State& s) {
  // Looked up with a null device because the function is needed before there is a device to ask.
  auto openDevice =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  if (!openDevice) {
    Log::error("Failed to open audio output 'loopback': OpenAL has no ALC_SOFT_loopback");
    return false;
  }
  s.device = openDevice(nullptr);
  if (!s.device) {
    Log::error("Failed to open audio output 'loopback': the device could not be made");
    return false;
  }
  s.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(s.device, "alcRenderSamplesSOFT"));
  // No HRTF, no limiter: what is rendered is the plain sum of the sounds times their gains.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                          ALC_FREQUENCY, AudioEngine::kSampleRate, ALC_HRTF_SOFT, ALC_FALSE,
                          ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
  s.context = alcCreateContext(s.device, attrs);
  // A half-built output is undone here, context before device, so that a null device keeps meaning
  // "closed" to the other methods.
  if (!s.context || !s.renderSamples) {
    Log::error("Failed to open audio output 'loopback': the 48 kHz stereo float format is refused");
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.device = nullptr;
    s.context = nullptr;
    return false;
  }
  s.loopback = true;
  return true;
}

bool openDevice(State& s) {
  s.device = alcOpenDevice(nullptr);
  if (!s.device) return false;
  const ALCint attrs[] = {ALC_FREQUENCY, AudioEngine::kSampleRate, 0};
  s.context = alcCreateContext(s.device, attrs);
  if (!s.context) {
    alcCloseDevice(s.device);
    s.device = nullptr;
    return false;
  }
  // Either pointer may be null when the extension is missing, so setPaused tests them before
  // calling.
  s.devicePause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(s.device, "alcDevicePauseSOFT"));
  s.deviceResume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(s.device, "alcDeviceResumeSOFT"));
  s.loopback = false;
  return true;
}

void startDue(int64_t clock) {
  // Walks a copy of the list, so a voice added or removed while one starts can't invalidate the
  // loop.
  for (Voice* v : std::vector<Voice*>(liveVoices())) v->startIfDue(clock);
}

// The next clock frame at which a delayed sound starts, or `limit`.
int64_t nextStart(int64_t from, int64_t limit) {
  int64_t next = limit;
  for (Voice* v : liveVoices())
    if (v->pending() && !v->paused() && v->startAt() > from) next = std::min(next, v->startAt());
  return next;
}
}  // namespace

bool AudioEngine::open(AudioOutput output) {
  State& s = st();
  // A function-local static, so the exit handler is registered once however often the output is
  // opened.
  static const bool closesAtExit = std::atexit([] { AudioEngine::close(); }) == 0;
  (void)closesAtExit;
  // Already open with the wanted kind: nothing restarts. After a Device request fell back to
  // loopback, asking for Device again does not match and tries the hardware anew.
  if (s.device && (output == AudioOutput::Loopback) == s.loopback) return true;
  close();
  bool ok = false;
  if (output == AudioOutput::Device) {
    ok = openDevice(s);
    if (!ok) Log::warning("Failed to open audio output 'default device': none found; rendering through loopback");
  }
  if (!ok) ok = openLoopback(s);
  if (!ok) return false;
  alcMakeContextCurrent(s.context);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, s.volume);
  // The clock restarts with each output, so start times taken from an earlier one no longer apply.
  s.clock = 0;
  s.owed = 0;
  // A pause set earlier has to reach the newly opened device as well.
  if (s.paused) setPaused(true);
  return true;
}

void AudioEngine::close() {
  State& s = st();
  if (!s.device) return;
  // Voices and clip buffers go first, while the context they were made in is still current; only
  // then is the context detached, destroyed and its device closed.
  for (Voice* v : liveVoices()) v->release();
  releaseClipBuffers();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  alcCloseDevice(s.device);
  s.device = nullptr;
  s.context = nullptr;
  s.renderSamples = nullptr;
  std::string ignored;
  // Closing the output also ends a running recording; a write error is dropped here, whereas
  // stopRecording reports it.
  s.recording.close(ignored);
}

bool AudioEngine::isOpen() {
  return st().device != nullptr;
}

bool AudioEngine::isLoopback() {
  return st().device && st().loopback;
}

bool AudioEngine::ensureOpen() {
  return isOpen() || open(AudioOutput::Loopback);
}

int64_t AudioEngine::clock() {
  return st().clock;
}

void AudioEngine::render(float* out, int frames) {
  State& s = st();
  if (!s.device || !s.loopback || s.paused) {
    // Paused: silence is heard and no sound moves on.
    std::fill(out, out + size_t(frames) * kChannels, 0.f);
    if (s.capturing && s.device) s.capture.insert(s.capture.end(), out, out + size_t(frames) * kChannels);
    if (s.device) s.recording.write(out, size_t(frames));
    return;
  }
  int done = 0;
  while (done < frames) {
    startDue(s.clock);
    // Cuts the slice at the next delayed start. With the clock at 5000, 2000 frames wanted and a
    // sound due at 5300, the slices are 300, 1024 and 676 frames, and the sound is started between
    // the first two. Since nextStart only returns frames after the clock, each slice has at least
    // one frame and the loop ends.
    int64_t end = nextStart(s.clock, s.clock + std::min(kSliceFrames, frames - done));
    int n = int(end - s.clock);
    // Streams are refilled before the slice that will play from them.
    for (Voice* v : liveVoices()) v->pump();
    s.renderSamples(s.device, out + size_t(done) * kChannels, n);
    s.clock += n;
    done += n;
  }
  if (s.capturing) s.capture.insert(s.capture.end(), out, out + size_t(frames) * kChannels);
  s.recording.write(out, size_t(frames));
}

void AudioEngine::frame(double seconds) {
  State& s = st();
  AudioSource::syncAll();
  if (!s.device) return;
  if (seconds > 0) {
    // Carrying the fraction keeps the clock from drifting: at 1/144 s a frame wants 333.33
    // samples, so two frames mix 333 and the third mixes 334.
    double want = seconds * kSampleRate + s.owed;
    auto frames = int64_t(std::floor(want));
    s.owed = want - double(frames);
    if (s.loopback) {
      // Mixed a slice at a time into one buffer, so the heard samples match the frame clock exactly.
      while (frames > 0) {
        // Caps one pass at 16384 frames, so a very long frame doesn't grow the buffer without
        // bound.
        int n = int(std::min<int64_t>(frames, 16 * kSliceFrames));
        s.slice.resize(size_t(n) * kChannels);
        render(s.slice.data(), n);
        frames -= n;
      }
    } else if (!s.paused) {
      // A real device mixes by itself; the clock only keeps delayed starts on time.
      s.clock += frames;
      startDue(s.clock);
      for (Voice* v : liveVoices()) v->pump();
    }
  }
  // Reached even when no time passed or the output is paused.
  AudioSource::finishAll();
  sweepClipBuffers();
}

void AudioEngine::startCapture() {
  st().capturing = true;
  st().capture.clear();
}

std::vector<float> AudioEngine::takeCapture() {
  // Swapping leaves the stored capture empty but capturing on, so later samples gather for the
  // next call.
  std::vector<float> out;
  out.swap(st().capture);
  return out;
}

bool AudioEngine::startRecording(const std::string& path, std::string& error) {
  return st().recording.open(path, kChannels, kSampleRate, error);
}

bool AudioEngine::stopRecording(std::string& error) {
  return st().recording.close(error);
}

void AudioEngine::setPaused(bool paused) {
  State& s = st();
  // Remembered even with no output open. Loopback needs nothing more, since render reads this flag
  // and gives silence; a real device has to be told.
  s.paused = paused;
  if (s.device && !s.loopback) {
    if (paused && s.devicePause) s.devicePause(s.device);
    if (!paused && s.deviceResume) s.deviceResume(s.device);
  }
}

bool AudioEngine::paused() {
  return st().paused;
}

void AudioEngine::setVolume(float volume) {
  // Kept while closed too; open sets the listener gain from it.
  st().volume = std::clamp(volume, 0.f, 1.f);
  if (st().device) alListenerf(AL_GAIN, st().volume);
}

float AudioEngine::volume() {
  return st().volume;
}

}  // namespace korva
