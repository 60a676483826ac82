#pragma once
// Writes interleaved float samples to a WAV file as they come; the header's sizes are set on close.
#include <cstdint>
#include <cstdio>
#include <string>

namespace korva {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  // Creates the file; false with `error`.
  bool open(const std::string& path, int channels, int rate, std::string& error);
  // Appends frames of interleaved samples.
  void write(const float* samples, size_t frames);
  // Sets the sizes and closes; false with `error` when anything could not be written.
  bool close(std::string& error);
  bool isOpen() const { return m_file != nullptr; }

 private:
  std::FILE* m_file = nullptr;
  std::string m_path;
  int m_channels = 2;
  uint64_t m_dataBytes = 0;
  bool m_failed = false;
};

}  // namespace korva
