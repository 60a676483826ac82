#pragma once
// The audio output on OpenAL Soft: a real device, or the loopback renderer that mixes in step with the
// frame clock (headless runs; the same --dt gives the same samples). Output is 48 kHz stereo float.
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

enum class AudioOutput {
  Loopback,  // mixed when the frame asks, into memory (and a WAV file when recording)
  Device,    // the system's default device; falls back to Loopback with a warning when there is none
};

class AudioEngine {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  // Opens the output (again, when it is open with another kind); false when no output could be opened.
  // Sounds open the loopback renderer by themselves when nothing was opened before.
  static bool open(AudioOutput output);
  // Closes the output; every sound stops.
  static void close();
  static bool isOpen();
  // True when mixing through the loopback renderer.
  static bool isLoopback();
  // Opens the loopback renderer when nothing is open yet (what sources call before making sounds).
  static bool ensureOpen();

  // Runs the frame's audio work: sources follow their objects, `seconds` of sound are mixed
  // (loopback), delayed sounds start on their sample, streams refill, finished one-shots go away.
  static void frame(double seconds);
  // Mixes `frames` sample frames into out (interleaved stereo); loopback only, silence otherwise.
  static void render(float* out, int frames);
  // Sample frames mixed since the output opened (the audio clock delayed sounds start by).
  static int64_t clock();

  // Keeps every sample mixed from now on in memory (tests); takeCapture hands them over and clears.
  static void startCapture();
  static std::vector<float> takeCapture();
  // Writes every sample mixed from now on to a 32-bit float WAV file until stopRecording.
  static bool startRecording(const std::string& path, std::string& error);
  // Finishes the WAV file; false with `error` when it could not be written.
  static bool stopRecording(std::string& error);

  // Stops the mixing of every sound (the application's pause) or lets it go on.
  static void setPaused(bool paused);
  static bool paused();
  // The volume of everything heard, 0..1.
  static void setVolume(float volume);
  static float volume();
};

}  // namespace korva
