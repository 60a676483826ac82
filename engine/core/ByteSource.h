#pragma once
// Bytes read at an offset, from a file or from memory: what a bundle's table and data, and a streamed
// sound's encoded bytes, are read through. Reads are safe from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at offset; false when they can't be read.
  virtual bool read(uint64_t offset, void* dst, size_t n) const = 0;
};

// Opens a regular file for reading; nullptr with `error` on failure.
std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::string& error);
// Serves bytes held in memory.
std::unique_ptr<ByteSource> memorySource(std::vector<uint8_t> bytes);

}  // namespace korva
