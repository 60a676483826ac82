// Audio mixing through the loopback renderer, in step with the frame loop.
// BM_Mix10Seconds: 10 s of 32 overlapping one-shots over a streamed music track; x_real_time is seconds
// of audio mixed per second of wall time (real time is the baseline).
// BM_StreamPeakRss/S: peak resident memory added by streaming an S-second Ogg music track from a
// bundle file (opened, played for 30 s, then 10 s from near its end), for a 10-second and a
// 10-minute track. Needs sox and oggenc to make the tracks.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetDecoders.h"
#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60;

korva::AudioClip* noise(float seconds, uint32_t seed) {
  int n = int(seconds * korva::AudioEngine::kSampleRate);
  std::vector<float> s(static_cast<size_t>(n));
  uint32_t x = seed;
  for (float& v : s) {
    x = x * 1664525u + 1013904223u;
    v = 0.02f * (float(x >> 8) / float(1u << 24) * 2 - 1);
  }
  korva::AudioClip* clip = korva::AudioClip::Create("noise", n, 1, korva::AudioEngine::kSampleRate);
  clip->SetData(s, 0);
  return clip;
}

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An Ogg Vorbis track of the length (pink noise, 44.1 kHz stereo: over 200 kbit/s), made once per length.
fs::path track(int seconds) {
  fs::path dir = fs::temp_directory_path() / "korva-bench-audio";
  fs::create_directories(dir);
  fs::path ogg = dir / ("track-" + std::to_string(seconds) + ".ogg");
  if (fs::exists(ogg)) return ogg;
  fs::path wav = dir / "track.wav";
  std::string make = "sox -n -r 44100 -c 2 -b 16 -e signed-integer '" + wav.string() + "' synth " +
                     std::to_string(seconds) + " pinknoise vol 0.3 && oggenc -Q -q 6 -o '" + ogg.string() +
                     "' '" + wav.string() + "'";
  if (std::system(make.c_str()) != 0) return {};
  fs::remove(wav);
  return ogg;
}

// A bundle file holding one track (written once).
fs::path bundleOf(const fs::path& ogg, const std::string& name) {
  fs::path file = ogg.parent_path() / (name + ".bundle");
  if (fs::exists(file)) return file;
  korva::BundleWriter w("bench/" + name);
  w.addAsset("assets/bench/" + name + ".ogg", korva::AssetKind::Audio, readBytes(ogg));
  return w.writeFile(file.string()) ? file : fs::path();
}

// The streamed clip of a bundle made by bundleOf.
korva::AudioClip* streamedClip(const fs::path& bundle, const std::string& name) {
  korva::AssetBundle* b = bundle.empty() ? nullptr : korva::AssetBundle::LoadFromFile(bundle.string());
  return b ? b->LoadAsset<korva::AudioClip>(name) : nullptr;
}

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return -1;
}

void BM_Mix10Seconds(benchmark::State& state) {
  korva::resetEngine();
  korva::Log::setEcho(false);
  korva::AudioEngine::open(korva::AudioOutput::Loopback);
  fs::path ogg = track(10);
  korva::AudioClip* music = ogg.empty() ? nullptr : streamedClip(bundleOf(ogg, "music10"), "music10");
  if (!music) {
    state.SkipWithError("could not make the music track (sox, oggenc)");
    return;
  }
  std::vector<korva::AudioClip*> shots;
  for (int i = 0; i < 32; ++i) shots.push_back(noise(10, uint32_t(i + 1)));
  korva::Player player(std::make_unique<korva::ManualClock>());
  auto* source = korva::GameObject::Create("music")->AddComponent<korva::AudioSource>();
  source->setClip(music);
  source->setLoop(true);
  auto* effects = korva::GameObject::Create("effects")->AddComponent<korva::AudioSource>();
  for (auto _ : state) {
    source->Stop();
    source->Play();
    for (korva::AudioClip* c : shots) effects->PlayOneShot(c, 0.5f);
    for (int f = 0; f < 600; ++f) player.step(kFrame);
  }
  state.counters["x_real_time"] = benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["one_shots"] = effects->oneShotCount();
  korva::resetEngine();
}
BENCHMARK(BM_Mix10Seconds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamPeakRss(benchmark::State& state) {
  int seconds = int(state.range(0));
  korva::resetEngine();
  korva::Log::setEcho(false);
  korva::AudioEngine::open(korva::AudioOutput::Loopback);
  fs::path ogg = track(seconds);
  if (ogg.empty()) {
    state.SkipWithError("could not make the music track (sox, oggenc)");
    return;
  }
  std::string name = "music" + std::to_string(seconds);
  fs::path bundle = bundleOf(ogg, name);
  korva::Player player(std::make_unique<korva::ManualClock>());
  {
    // A first stream pays for what any stream needs once (decoder code, mixer buffers, sources).
    auto* warm = korva::GameObject::Create("warm")->AddComponent<korva::AudioSource>();
    warm->setClip(streamedClip(bundleOf(track(10), "warm10"), "warm10"));
    warm->Play();
    for (int f = 0; f < 60; ++f) player.step(kFrame);
    korva::Object::DestroyImmediate(warm->gameObject());
  }
  long before = 0, peak = 0;
  for (auto _ : state) {
    // Free heap goes back to the system, so that the stream can't hide in pages freed earlier, and the
    // peak resident size starts again from the current one (Linux: clear_refs 5).
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    before = statusKb("VmRSS:");
    korva::AudioClip* clip = streamedClip(bundle, name);
    if (!clip) {
      state.SkipWithError("could not load the streamed track");
      return;
    }
    auto* source = korva::GameObject::Create("music")->AddComponent<korva::AudioSource>();
    source->setClip(clip);
    source->setLoop(true);
    source->Play();
    for (int f = 0; f < 30 * 60; ++f) player.step(kFrame);
    source->setTime(clip->length() - 5);
    for (int f = 0; f < 10 * 60; ++f) player.step(kFrame);
    peak = statusKb("VmHWM:");
  }
  state.counters["peak_rss_growth_kB"] = double(peak - before);
  state.counters["track_s"] = seconds;
  korva::resetEngine();
}
BENCHMARK(BM_StreamPeakRss)->Arg(10)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
