/*
 * Collects assets in memory and lays them out as a bundle file. The add methods pass through
 * addEntry, which applies the rules the reader enforces, and bytes given with an asset are
 * appended to one data block in the same order. head() computes offsets from that order and writes
 * the header and table; toBytes() appends the data and fills in the checksum, and writeFile()
 * stores the result. A writer fed only sizes stops at head(), leaving the caller to write the data
 * and the checksum.
 */
#include "engine/bundle/BundleWriter.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/assets/AssetDecoders.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/core/AtomicFile.h"

namespace korva {

using namespace bundleformat;

namespace {
// The limit comes from the u16 length in front of each string; Out::str casts to that width
// without checking, so a longer string would get a wrong length and garble the table.
void checkString(std::string_view s, const char* what) {
  if (s.size() > kMaxString)
    throw std::invalid_argument(std::string(what) + " is longer than " + std::to_string(kMaxString) +
                                " bytes");
}

class Out {
 public:
  std::vector<uint8_t> bytes;
  void u16(uint16_t v) {
    // Shifting out the low byte first gives little-endian output on any host: 0x1234 becomes 34
    // 12.
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }
  void f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  // Appends raw bytes (resize and copy: GCC 12 misreads vector::insert of a short range as an overflow).
  void raw(const void* data, size_t n) {
    size_t at = bytes.size();
    bytes.resize(at + n);
    if (n) std::memcpy(bytes.data() + at, data, n);
  }
  void str(std::string_view s) {
    u16(uint16_t(s.size()));
    raw(s.data(), s.size());
  }
};
}  // namespace

BundleWriter::BundleWriter(std::string bundleName) : m_name(std::move(bundleName)) {
  if (m_name.empty()) throw std::invalid_argument("a bundle needs a name");
  checkString(m_name, "the bundle name");
}

void BundleWriter::addAsset(std::string_view path, std::string_view kind, std::span<const uint8_t> bytes,
                            std::vector<SpriteEntry> sprites) {
  if (m_sizedOnly) throw std::logic_error("bundle '" + m_name + "' mixes assets with and without bytes");
  // Runs before the bytes are appended, so a rejected asset throws without leaving stray bytes
  // that would shift the data of later assets.
  addEntry(path, kind, bytes.size(), std::move(sprites));
  // resize and copy, not insert: GCC 12 misreads vector::insert of a short range as an overflow.
  size_t at = m_data.size();
  m_data.resize(at + bytes.size());
  if (!bytes.empty()) std::memcpy(m_data.data() + at, bytes.data(), bytes.size());
}

void BundleWriter::addAssetOfSize(std::string_view path, std::string_view kind, uint64_t size,
                                  std::vector<SpriteEntry> sprites) {
  // Empty m_data alone doesn't prove that no asset came with bytes, since such an asset may be
  // empty; hence the second test.
  if (!m_data.empty() || (!m_assets.empty() && !m_sizedOnly))
    throw std::logic_error("bundle '" + m_name + "' mixes assets with and without bytes");
  addEntry(path, kind, size, std::move(sprites));
  // Set only after addEntry succeeds, so a rejected first asset doesn't commit the writer to sizes
  // only.
  m_sizedOnly = true;
}

void BundleWriter::addEntry(std::string_view path, std::string_view kind, uint64_t size,
                            std::vector<SpriteEntry> sprites) {
  std::string lower = asciiLower(path);
  // Always throws, so the checks below need no return after it. The message shows the path as the
  // caller spelled it.
  auto fail = [&](const std::string& why) {
    throw std::invalid_argument("Failed to add asset '" + std::string(path) + "' to bundle '" + m_name +
                                "': " + why);
  };
  if (lower.empty()) fail("the path is empty");
  if (kind.empty()) fail("the kind is empty");
  checkString(lower, "the path");
  checkString(kind, "the kind");
  // Compares lowercase paths, so "UI/Hero.png" and "ui/hero.png" count as one asset.
  if (m_paths.count(lower)) fail("the bundle already holds an asset of that path");
  for (const auto& s : sprites) {
    checkString(s.name, "a sprite name");
    const float f[] = {s.rect.x,   s.rect.y,   s.rect.width, s.rect.height, s.pivot.x,      s.pivot.y,
                       s.border.x, s.border.y, s.border.z,   s.border.w,    s.pixelsPerUnit};
    bool finite = true;
    for (float v : f) finite = finite && std::isfinite(v);
    // These are the conditions readSprite refuses; if the two drift apart, a bundle could be
    // written that doesn't open.
    if (s.name.empty() || !finite || s.rect.x < 0 || s.rect.y < 0 || s.rect.width <= 0 ||
        s.rect.height <= 0 || s.pixelsPerUnit <= 0)
      fail("sprite '" + s.name +
           "' has no name, a number that is not finite, an empty rect or no pixels per unit");
  }
  // All checks are done by now, so a rejected asset changes no member. The offset stays 0 here
  // because head() works it out.
  AssetEntry e;
  e.path = std::move(lower);
  e.kind = std::string(kind);
  e.size = size;
  e.sprites = std::move(sprites);
  // Must come before the move below, which takes the path out of e.
  m_paths.insert(e.path);
  m_assets.push_back(std::move(e));
}

void BundleWriter::addAsset(std::string_view path, std::string_view kind, std::string_view text,
                            std::vector<SpriteEntry> sprites) {
  addAsset(path, kind, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
           std::move(sprites));
}

void BundleWriter::addManifest(const ManifestData& manifest) {
  // addEntry lowercases the asset name in the table; BundleContents::findPath lowercases its query
  // too, so the name still matches.
  addAsset(AssetBundleManifest::kAssetName, AssetKind::Manifest, encodeManifest(manifest));
}

void BundleWriter::setDependencies(std::vector<std::string> names) {
  for (const auto& n : names) {
    if (n.empty()) throw std::invalid_argument("a dependency of bundle '" + m_name + "' has an empty name");
    checkString(n, "a dependency name");
  }
  // Replaces any earlier list, and only once every name has passed. An empty list still sets the
  // flag, so the table then carries a count of 0.
  m_dependencies = std::move(names);
  m_hasDependencies = true;
}

std::vector<uint8_t> BundleWriter::toBytes() const {
  if (m_sizedOnly) throw std::logic_error("bundle '" + m_name + "' holds assets whose bytes it has not");
  std::vector<uint8_t> bytes = head();
  size_t at = bytes.size();
  bytes.resize(at + m_data.size());
  if (!m_data.empty()) std::memcpy(bytes.data() + at, m_data.data(), m_data.size());
  BundleChecksum sum;
  sum.add(bytes.data(), bytes.size());
  uint64_t digest = sum.digest();
  // Fills bytes 32 to 39, low byte first as le64 reads them. The digest skips that field, so
  // writing it doesn't change what a reader computes.
  for (int i = 0; i < 8; ++i) bytes[kChecksumOffset + size_t(i)] = uint8_t(digest >> (8 * i));
  return bytes;
}

std::vector<uint8_t> BundleWriter::head() const {
  Out table;
  table.str(m_name);
  table.u32(uint32_t(m_assets.size()));
  uint64_t offset = 0;
  for (size_t i = 0; i < m_assets.size(); ++i) {
    const AssetEntry& a = m_assets[i];
    table.str(a.path);
    table.str(a.kind);
    table.u64(offset);
    table.u64(a.size);
    // Each asset starts where the previous one ends. Sizes 10, 0 and 5 give offsets 0, 10 and 10,
    // and the final 15 becomes the header's data size.
    offset += a.size;
    table.u32(uint32_t(a.sprites.size()));
    for (const auto& s : a.sprites) {
      table.str(s.name);
      for (float v : {s.rect.x, s.rect.y, s.rect.width, s.rect.height, s.pivot.x, s.pivot.y, s.border.x,
                      s.border.y, s.border.z, s.border.w, s.pixelsPerUnit})
        table.f32(v);
    }
  }
  if (m_hasDependencies) {
    table.u32(uint32_t(m_dependencies.size()));
    for (const auto& d : m_dependencies) table.str(d);
  }
  // The header stores the table size as a u32, so a larger one would be cut off by the cast below.
  if (table.bytes.size() > 0xFFFFFFFFu)
    throw std::length_error("the table of bundle '" + m_name + "' is too large");

  Out file;
  file.bytes.reserve(kHeaderSize + table.bytes.size() + (m_sizedOnly ? 0 : offset));
  // The fields up to the checksum must add up to kHeaderSize: 8 + 4 + 4 + 4 + 4 + 8 + 8 = 40.
  file.raw(kMagic, sizeof kMagic);
  file.u32(kVersion);
  file.u32(m_hasDependencies ? kFlagDependencies : 0);
  file.u32(uint32_t(table.bytes.size()));
  file.u32(0);
  file.u64(offset);
  file.u64(0);  // the checksum
  file.raw(table.bytes.data(), table.bytes.size());
  return file.bytes;
}

bool BundleWriter::writeFile(const std::string& path, std::string* error) const {
  std::string why;
  try {
    // toBytes() throws for a writer that holds only sizes; the catch reports that through error
    // like a failed write.
    if (writeFileAtomically(path, toBytes(), why)) return true;
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (error) *error = "Failed to write bundle '" + path + "': " + why;
  return false;
}

}  // namespace korva
