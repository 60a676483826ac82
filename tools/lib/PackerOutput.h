#pragma once
// A bundle file written as a stream: the bytes go through one bounded buffer into a temporary file beside
// the target and are hashed on the way; the file takes the target's place only when whole. Internal to
// the packer.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/bundle/BundleFormat.h"

namespace korva::tools::packer {

class BundleOutput {
 public:
  // Opens a temporary file beside target, making missing folders; throws PackError naming target.
  explicit BundleOutput(std::filesystem::path target);
  // Removes the temporary file unless commit() put it in place.
  ~BundleOutput();
  BundleOutput(const BundleOutput&) = delete;
  BundleOutput& operator=(const BundleOutput&) = delete;

  // Appends bytes; throws PackError naming the target.
  void write(const void* data, size_t n);
  void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
  // Appends the `size` bytes of a file, read through the buffer; throws PackError naming the file when
  // it cannot be read or no longer has that size.
  void copyFile(const std::string& source, uint64_t size);
  // Puts the checksum into the header and, unless the target already holds exactly these bytes, flushes
  // the file to disk and renames it over the target. True when the target was replaced.
  bool commit();

  // Bytes written so far, and the checksum (valid after commit).
  uint64_t size() const { return m_size; }
  uint64_t checksum() const { return m_checksum; }

 private:
  void flush();
  [[noreturn]] void fail(int err);
  bool sameAsTarget();

  std::filesystem::path m_target;
  std::string m_temp;
  int m_fd = -1;
  std::unique_ptr<char[]> m_buffer;
  size_t m_used = 0;
  uint64_t m_size = 0;
  uint64_t m_checksum = 0;
  BundleChecksum m_sum;
};

}  // namespace korva::tools::packer
