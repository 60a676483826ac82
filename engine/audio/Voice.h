#pragma once
// One sound being played: an OpenAL source fed from a clip's whole-clip buffer, or from a stream
// decoded into a few queued buffers. Internal to the audio engine and its sources.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/core/Math.h"

namespace korva {

class Voice {
 public:
  Voice();
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // Plays a clip from a sample frame; 2D plays unpanned at full level, 3D at `position`. `startAt` is the
  // audio clock's frame to start on (now or later). False when the clip can't be played.
  bool play(AudioClip* clip, int64_t fromFrame, bool loop, bool spatial, int64_t startAt);
  // Stops and forgets the clip.
  void stop();
  void pause();
  void resume();
  // Starts a delayed sound whose frame has come (the engine calls it while mixing).
  void startIfDue(int64_t clock);
  // Tops up a stream's queue; the engine calls it before each slice it mixes.
  void pump();

  void setLoop(bool loop);
  void setGain(float gain);
  void setPitch(float pitch);
  void setPosition(Vector3 position);

  // Playing or waiting for its delayed start (not paused).
  bool active() const;
  bool paused() const { return m_paused; }
  // Waiting for a delayed start, and the clock frame it starts on.
  bool pending() const { return m_startAt >= 0; }
  int64_t startAt() const { return m_startAt; }
  // The clip's sample frame being heard.
  int64_t position() const;
  // Moves to a sample frame of the clip.
  void seek(int64_t frame);
  AudioClip* clip() const { return m_clip.get(); }
  // True when the clip it plays was destroyed under it.
  bool orphaned() const { return m_bound && !m_clip; }
  // Lets go of every OpenAL object (the output closes); the voice is silent until it plays again.
  void release();

 private:
  bool startStream(int64_t fromFrame);
  void queueChunk();
  void clearQueue();
  void applyParams();

  unsigned m_source = 0;
  Ref<AudioClip> m_clip;
  bool m_bound = false;  // a clip was given (and not stopped since)
  bool m_loop = false;
  bool m_spatial = false;
  bool m_paused = false;
  int64_t m_startAt = -1;
  int64_t m_startFrame = 0;  // where a delayed whole-clip sound starts
  float m_gain = 1, m_pitch = 1;
  Vector3 m_position{};

  // Streams: the decoder, the buffers the source holds in order, and the clip frame each begins at.
  std::unique_ptr<AudioStream> m_stream;
  std::vector<unsigned> m_freeBuffers;
  struct Queued {
    unsigned buffer;
    int64_t start;   // clip frame
    int64_t frames;
  };
  std::deque<Queued> m_queued;
  int64_t m_decodeFrame = 0;  // the clip frame the decoder is at
  bool m_streamEnded = false;
  std::vector<float> m_scratch;
};

// Every live voice (the engine walks them while mixing).
std::vector<Voice*>& liveVoices();
// Frees the buffers of clips destroyed since the last sweep.
void sweepClipBuffers();
// Frees every clip buffer (the output closes).
void releaseClipBuffers();

}  // namespace korva
