#include "engine/audio/WavWriter.h"

#include <cstring>

namespace korva {

namespace {
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// The header of a float WAV file holding dataBytes of samples: a format chunk with its (empty)
// extension, as float files carry it, then the data chunk's head.
constexpr size_t kHeaderSize = 46;
constexpr long kDataSizeAt = 42;
void header(uint8_t* h, int channels, int rate, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, uint32_t(kHeaderSize - 8) + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 18);
  put16(h + 20, 3);  // IEEE float
  put16(h + 22, uint16_t(channels));
  put32(h + 24, uint32_t(rate));
  put32(h + 28, uint32_t(rate * channels * 4));
  put16(h + 32, uint16_t(channels * 4));
  put16(h + 34, 32);
  put16(h + 36, 0);
  std::memcpy(h + 38, "data", 4);
  put32(h + 42, dataBytes);
}
}  // namespace

WavWriter::~WavWriter() {
  std::string ignored;
  close(ignored);
}

bool WavWriter::open(const std::string& path, int channels, int rate, std::string& error) {
  std::string ignored;
  close(ignored);
  m_file = std::fopen(path.c_str(), "wb");
  if (!m_file) {
    error = "Failed to create audio file '" + path + "': " + std::strerror(errno);
    return false;
  }
  m_path = path;
  m_channels = channels;
  m_dataBytes = 0;
  m_failed = false;
  uint8_t h[kHeaderSize];
  header(h, channels, rate, 0);
  m_failed = std::fwrite(h, 1, sizeof h, m_file) != sizeof h;
  // The rate is kept in the header written now; close rewrites only the sizes.
  return true;
}

void WavWriter::write(const float* samples, size_t frames) {
  if (!m_file || frames == 0) return;
  size_t n = frames * size_t(m_channels);
  if (std::fwrite(samples, sizeof(float), n, m_file) != n) m_failed = true;
  m_dataBytes += n * sizeof(float);
}

bool WavWriter::close(std::string& error) {
  if (!m_file) return true;
  // A WAV file counts its bytes in 32 bits; a longer recording keeps its samples but caps the count.
  constexpr uint64_t kMax = 0xFFFFFFFFull - (kHeaderSize - 8);
  uint32_t bytes = m_dataBytes > kMax ? uint32_t(kMax) : uint32_t(m_dataBytes);
  uint8_t sizes[4];
  put32(sizes, uint32_t(kHeaderSize - 8) + bytes);
  bool ok = !m_failed && std::fseek(m_file, 4, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, m_file) == 4;
  put32(sizes, bytes);
  ok = ok && std::fseek(m_file, kDataSizeAt, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, m_file) == 4;
  ok = std::fclose(m_file) == 0 && ok;
  m_file = nullptr;
  if (!ok) error = "Failed to write audio file '" + m_path + "': " + std::strerror(errno);
  return ok;
}

}  // namespace korva
