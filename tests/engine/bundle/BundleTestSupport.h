/*
 * Surrounds each test with a clean engine and supplies input whose decoded values are known in
 * advance. SetUp resets the engine, makes the folder and then listens to the log; TearDown stops
 * listening before it resets the engine again and deletes the folder. Tests build bytes with
 * makePng or makeWav, put them on disk with writeBytes under a path from file(), and read the
 * resulting messages from the lists the log callback fills.
 */
#pragma once
// Shared by the bundle and asset tests: a temporary folder, captured log errors, tiny media files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/frame/Player.h"

namespace korva::test {

// A fresh engine, a temporary folder and the log's error messages, for one test.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEngine();
    static int counter = 0;
    // The process id keeps test programs running side by side apart, and the counter keeps tests
    // within one process apart.
    dir = std::filesystem::temp_directory_path() /
          ("korva-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    Log::setEcho(false);
    // The callback holds a pointer to this fixture, so it must be unsubscribed before the fixture
    // is destroyed; TearDown does that first.
    logId = Log::subscribe([this](const std::string& msg, const std::string&, LogType type) {
      if (type == LogType::Error || type == LogType::Exception) errors.push_back(msg);
      if (type == LogType::Warning) warnings.push_back(msg);
    });
  }
  void TearDown() override {
    Log::unsubscribe(logId);
    Log::setEcho(true);
    resetEngine();
    // With an error code remove_all reports a failure instead of throwing, so a folder that cannot
    // be deleted does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  // Runs frames until the operation is done (bounded by count and by 30 seconds; the worker thread
  // gets a moment each frame).
  int stepUntilDone(const std::shared_ptr<AsyncOperation>& op, int maxFrames = 1000000) {
    int frames = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Returns on a limit as well as on success, so a caller that needs the result must still check
    // isDone().
    while (!op->isDone() && frames < maxFrames && std::chrono::steady_clock::now() < end) {
      player.step(1.0 / 60);
      ++frames;
      if (!op->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
  }
  std::string lastError() const { return errors.empty() ? "" : errors.back(); }

  std::filesystem::path dir;
  std::vector<std::string> errors, warnings;
  int logId = 0;
  // Built with the fixture object, so it exists before SetUp resets the engine and is destroyed
  // after TearDown. Time moves by what step() is given, not by the real clock.
  Player player{std::make_unique<ManualClock>()};
};

// A file that cannot be opened gives an empty list, the same as an empty file.
inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PNG of the size whose pixel (x, y) (bottom-up) is (x*10, y*10, 7, 255 - x).
inline std::vector<uint8_t> makePng(int w, int h) {
  // Channels are bytes, so x or y above 25 wraps: 26 * 10 = 260 is stored as 4.
  std::vector<Color32> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y * w + x)] = {uint8_t(x * 10), uint8_t(y * 10), 7, uint8_t(255 - x)};
  return encodePng(w, h, px);
}

// A WAV file of the samples (each in -1..1) in the given sample format.
inline std::vector<uint8_t> makeWav(const std::vector<float>& samples, int channels, int rate, int bits,
                                    bool isFloat = false) {
  std::vector<uint8_t> data;
  // Appends the low n bytes of v, lowest first, as WAV stores its numbers.
  auto put = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) data.push_back(uint8_t(v >> (8 * i)));
  };
  for (float s : samples) {
    if (isFloat && bits == 32) {
      uint32_t v;
      std::memcpy(&v, &s, 4);
      put(v, 4);
    } else if (isFloat) {
      double d = s;
      uint64_t v;
      std::memcpy(&v, &d, 8);
      put(v, 8);
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned around 128: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
      put(uint8_t(std::lround(s * 127.f) + 128), 1);
    } else {
      // For 16 bits the scale is 32767, so 1 fits and -1 becomes -32767. Going through int64_t
      // keeps the two's complement bits, of which put writes the low two bytes, 01 80.
      double scale = double((uint64_t(1) << (bits - 1)) - 1);
      put(uint64_t(int64_t(std::llround(double(s) * scale))), bits / 8);
    }
  }
  std::vector<uint8_t> f;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    f.push_back(uint8_t(v));
    f.push_back(uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(t[i]));
  };
  tag("RIFF");
  // Counts everything after the first 8 bytes: 36 bytes of header plus the data. Two 16-bit
  // samples give 40 in a file of 48 bytes.
  put32(uint32_t(4 + 8 + 16 + 8 + data.size()));
  tag("WAVE");
  tag("fmt ");
  put32(16);
  // The format tag is 3 for IEEE float and 1 for integer PCM.
  put16(isFloat ? 3 : 1);
  put16(uint16_t(channels));
  put32(uint32_t(rate));
  put32(uint32_t(rate * channels * bits / 8));
  put16(uint16_t(channels * bits / 8));
  put16(uint16_t(bits));
  tag("data");
  put32(uint32_t(data.size()));
  for (uint8_t b : data) f.push_back(b);
  return f;
}

inline std::string fixture(const std::string& name) {
  return std::string(KORVA_SOURCE_DIR) + "/tests/engine/bundle/fixtures/" + name;
}

}  // namespace korva::test
