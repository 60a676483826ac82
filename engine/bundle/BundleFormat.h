#pragma once
// The bundle file format, version 2 (all numbers little-endian):
//
//   header (40 bytes): magic "KORVABND", u32 format version, u32 flags, u32 table size,
//                      u32 reserved (0), u64 data size, u64 checksum
//   table:             string bundle name, u32 asset count, the assets, then when flag 1 is set
//                      u32 dependency count and that many strings (bundle names)
//   asset:             string path, string kind, u64 data offset, u64 data size,
//                      u32 sprite count, the sprites
//   sprite:            string name, f32 x, y, width, height, pivot x, pivot y,
//                      border left, bottom, right, top, pixels per unit
//   data:              the stored files, each at its offset from the start of the data
//
// A string is a u16 byte count and that many bytes. The file ends exactly where the data ends.
// The checksum is the XXH64 (seed 0) of the header's first 32 bytes followed by the table and the data,
// so a flipped byte anywhere in the file is found when the bundle opens. Version 1 had no checksum
// and a 32-byte header; it is refused.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace korva {

namespace bundleformat {
constexpr char kMagic[8] = {'K', 'O', 'R', 'V', 'A', 'B', 'N', 'D'};
constexpr uint32_t kVersion = 2;
constexpr uint32_t kHeaderSize = 40;
constexpr uint32_t kChecksumOffset = 32;  // the checksum is the header's last field
constexpr uint32_t kFlagDependencies = 1;
constexpr uint32_t kKnownFlags = kFlagDependencies;
constexpr size_t kMaxString = 0xFFFF;
}  // namespace bundleformat

// A sprite stored with its texture: a rect in pixels (origin bottom left) and a pivot relative to it.
struct SpriteEntry {
  std::string name;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  Vector4 border;  // left, bottom, right, top
  float pixelsPerUnit = 100.f;
  bool operator==(const SpriteEntry&) const = default;
};

// One asset of the table.
struct AssetEntry {
  std::string path;  // full asset path, lowercase
  std::string kind;
  uint64_t offset = 0;  // from the start of the data
  uint64_t size = 0;
  std::vector<SpriteEntry> sprites;
};

// The parsed header and table of a bundle.
struct BundleTable {
  uint32_t version = bundleformat::kVersion;
  uint32_t flags = 0;
  std::string name;
  std::vector<AssetEntry> assets;
  std::vector<std::string> dependencies;
  uint64_t dataOffset = 0;  // from the start of the file
  uint64_t dataSize = 0;
};

// A bundle that can't be read; what() says why.
class BundleFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Hashes a bundle file as its checksum field says: the header up to the checksum, then what follows it.
class BundleChecksum {
 public:
  BundleChecksum();
  ~BundleChecksum();
  BundleChecksum(const BundleChecksum&) = delete;
  BundleChecksum& operator=(const BundleChecksum&) = delete;
  // Adds the next bytes of the file, skipping the checksum field.
  void add(const void* data, size_t n);
  // The checksum of the bytes added so far.
  uint64_t digest() const;

 private:
  void* m_state;
  uint64_t m_at = 0;  // file offset of the next byte added
};

// Lowercases ASCII letters (asset paths are compared this way).
std::string asciiLower(std::string_view s);

}  // namespace korva
