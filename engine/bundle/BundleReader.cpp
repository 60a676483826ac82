/*
 * Turns a ByteSource into a BundleContents that answers name lookups and reads asset bytes on
 * demand. Opening runs readBundleTable, which checks the header's sizes against the file, hashes
 * the whole file and only then parses the table through a Cursor. Damage found on the way is
 * thrown as BundleFormatError, and open turns it into an error string. The lookup maps hold
 * indexes into the parsed table, and the read methods add an entry's offset to the start of the
 * data.
 */
#include "engine/bundle/BundleReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korva {

using namespace bundleformat;

// Bytes outside A to Z pass unchanged and no locale is consulted, so UTF-8 sequences survive and
// the result is the same on every machine.
std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

namespace {
// Reads fields off the table, refusing to step past its end.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
  size_t left() const { return m_bytes.size() - m_pos; }
  size_t pos() const { return m_pos; }
  const uint8_t* take(size_t n, const char* what) {
    // m_pos never passes the end, so left() can't wrap; comparing n with it also avoids an
    // overflow that m_pos + n could have.
    if (n > left())
      throw BundleFormatError(std::string("the table ends inside ") + what + " at byte " +
                              std::to_string(kHeaderSize + m_pos));
    // The pointer refers to the caller's table buffer, so it is only good while that buffer lives;
    // str() copies out of it.
    const uint8_t* p = m_bytes.data() + m_pos;
    m_pos += n;
    return p;
  }
  uint16_t u16(const char* what) {
    const uint8_t* p = take(2, what);
    return uint16_t(p[0] | (p[1] << 8));
  }
  uint32_t u32(const char* what) {
    const uint8_t* p = take(4, what);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
  uint64_t u64(const char* what) {
    // The low half is read in its own statement because the operands of | have no fixed evaluation
    // order, and each read moves the cursor.
    uint64_t lo = u32(what);
    return lo | (uint64_t(u32(what)) << 32);
  }
  float f32(const char* what) {
    uint32_t v = u32(what);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  std::string str(const char* what) {
    size_t n = u16(what);
    const uint8_t* p = take(n, what);
    return std::string(reinterpret_cast<const char*>(p), n);
  }
  // Reads a count and checks that so many items of at least minSize bytes fit in the rest.
  uint32_t count(size_t minSize, const char* what) {
    uint32_t n = u32(what);
    // Dividing avoids the overflow that n * minSize could have. With 100 bytes left and a minimum
    // of 47, two sprites may fit and a count of 3 is refused.
    if (n > left() / minSize)
      throw BundleFormatError(std::string("the ") + what + " count " + std::to_string(n) +
                              " is more than the table can hold");
    return n;
  }

 private:
  std::span<const uint8_t> m_bytes;
  size_t m_pos = 0;
};

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Appended piece by piece: GCC 12 at -O3 misreads "'" + std::string(...) as an overlapping copy.
std::string quoted(std::string_view s) {
  // Keeps error messages short, since a name from the table may be up to 65535 bytes long.
  s = s.substr(0, 200);
  std::string out;
  out.reserve(s.size() + 2);
  out += '\'';
  out += s;
  out += '\'';
  return out;
}

// Smallest encodings, for bounding counts before anything is allocated.
constexpr size_t kMinAsset = 2 + 1 + 2 + 1 + 8 + 8 + 4;
// A sprite takes at least 47 bytes: a two-byte length, one character because empty names are
// refused, and eleven floats.
constexpr size_t kMinSprite = 2 + 1 + 11 * 4;
constexpr size_t kMinDependency = 2 + 1;

void readSprite(Cursor& c, SpriteEntry& s, const std::string& path) {
  s.name = c.str("a sprite name");
  if (s.name.empty()) throw BundleFormatError("a sprite of asset " + quoted(path) + " has no name");
  float f[11];
  for (float& v : f) {
    v = c.f32("a sprite");
    // This has to come before the range tests below: comparisons with NaN are false, so a NaN
    // width would pass them.
    if (!std::isfinite(v))
      throw BundleFormatError("sprite " + quoted(s.name) + " of asset " + quoted(path) +
                              " holds a number that is not finite");
  }
  // The eleven floats are taken in the order BundleWriter::head() writes them; change both
  // together.
  s.rect = {f[0], f[1], f[2], f[3]};
  s.pivot = {f[4], f[5]};
  s.border = {f[6], f[7], f[8], f[9]};
  s.pixelsPerUnit = f[10];
  if (s.rect.x < 0 || s.rect.y < 0 || s.rect.width <= 0 || s.rect.height <= 0 || s.pixelsPerUnit <= 0)
    throw BundleFormatError("sprite " + quoted(s.name) + " of asset " + quoted(path) +
                            " has an empty or negative rect or pixels per unit");
}

uint64_t le64(const uint8_t* p) {
  return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32);
}

// Hashes the whole file once, so damage anywhere is found when the bundle opens rather than when
// (and if) the damaged asset is loaded.
void verifyChecksum(const ByteSource& source, const uint8_t* header, std::span<const uint8_t> table,
                    uint64_t dataOffset, uint64_t fileSize) {
  BundleChecksum sum;
  // The whole header can go in because BundleChecksum skips the checksum field by file offset.
  // That also means the pieces must be added in file order: header, table, data.
  sum.add(header, kHeaderSize);
  sum.add(table.data(), table.size());
  // Reads at most 262144 bytes at a time, so memory use doesn't grow with the bundle. 600000 data
  // bytes are read as 262144, 262144 and 75712; with no data the buffer is empty and the loop
  // doesn't run.
  std::vector<uint8_t> chunk(std::min<uint64_t>(fileSize - dataOffset, 1 << 18));
  for (uint64_t at = dataOffset; at < fileSize;) {
    size_t n = size_t(std::min<uint64_t>(chunk.size(), fileSize - at));
    if (!source.read(at, chunk.data(), n)) throw BundleFormatError("the data can't be read");
    sum.add(chunk.data(), n);
    at += n;
  }
  if (sum.digest() != le64(header + kChecksumOffset))
    throw BundleFormatError("the checksum does not match the contents: the file is damaged");
}
}  // namespace

BundleTable readBundleTable(const ByteSource& source) {
  uint64_t fileSize = source.size();
  // Comes first because the later checks subtract from fileSize, which would wrap for a file
  // shorter than the header.
  if (fileSize < kHeaderSize)
    throw BundleFormatError("the file is truncated (" + std::to_string(fileSize) +
                            " bytes; the header needs " + std::to_string(kHeaderSize) + ")");
  uint8_t header[kHeaderSize];
  if (!source.read(0, header, kHeaderSize)) throw BundleFormatError("the header can't be read");
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
    throw BundleFormatError("not a bundle file (wrong magic)");
  BundleTable t;
  t.version = le32(header + 8);
  t.flags = le32(header + 12);
  uint32_t tableSize = le32(header + 16);
  t.dataSize = uint64_t(le32(header + 24)) | (uint64_t(le32(header + 28)) << 32);
  if (t.version > 0 && t.version < kVersion)
    throw BundleFormatError("format version " + std::to_string(t.version) +
                            " is too old (this build reads " + std::to_string(kVersion) +
                            "); pack the game again");
  if (t.version == 0 || t.version > kVersion)
    throw BundleFormatError("format version " + std::to_string(t.version) +
                            " is not supported (this build reads " + std::to_string(kVersion) + ")");
  // An unknown flag may announce table fields this parser can't place, so it is refused. Flags of
  // 3 leave 2 after masking, and that is the value reported.
  if (t.flags & ~kKnownFlags)
    throw BundleFormatError("unknown flags " + std::to_string(t.flags & ~kKnownFlags) + " in the header");
  // Bounds the table size by the real file before a buffer of that size is allocated.
  if (tableSize > fileSize - kHeaderSize)
    throw BundleFormatError("the file is truncated (" + std::to_string(fileSize) +
                            " bytes; the table needs " + std::to_string(uint64_t(kHeaderSize) + tableSize) +
                            ")");
  t.dataOffset = uint64_t(kHeaderSize) + tableSize;
  // Together with the next check this forces the data to end exactly at the end of the file. In a
  // 1000-byte file with a 60-byte table the data starts at 100, so its size must be 900.
  if (t.dataSize > fileSize - t.dataOffset)
    throw BundleFormatError("the file is truncated (" + std::to_string(fileSize) + " bytes; the data needs " +
                            std::to_string(t.dataOffset) + " + " + std::to_string(t.dataSize) + ")");
  if (t.dataSize < fileSize - t.dataOffset)
    throw BundleFormatError("the file has " + std::to_string(fileSize - t.dataOffset - t.dataSize) +
                            " stray bytes after its data");

  std::vector<uint8_t> table(tableSize);
  if (tableSize && !source.read(kHeaderSize, table.data(), tableSize))
    throw BundleFormatError("the table can't be read");
  // Hashing before parsing reports a flipped byte as damage, not as some odd table error. The
  // parser still checks each field, as a matching checksum doesn't prove that the table is well
  // formed.
  verifyChecksum(source, header, table, t.dataOffset, fileSize);
  Cursor c(table);
  t.name = c.str("the bundle name");
  if (t.name.empty()) throw BundleFormatError("the bundle has no name");
  uint32_t assets = c.count(kMinAsset, "asset");
  t.assets.resize(assets);
  for (AssetEntry& a : t.assets) {
    // Lowercased here whatever the file holds, because findPath and findFileName lowercase the
    // name they look for.
    a.path = asciiLower(c.str("an asset path"));
    if (a.path.empty()) throw BundleFormatError("an asset has an empty path");
    a.kind = c.str("an asset kind");
    if (a.kind.empty()) throw BundleFormatError("asset " + quoted(a.path) + " has no kind");
    a.offset = c.u64("an asset");
    a.size = c.u64("an asset");
    // The offset is tested first so the subtraction can't wrap. With 100 bytes of data, an asset
    // of 20 bytes at offset 90 is refused because only 10 remain.
    if (a.offset > t.dataSize || a.size > t.dataSize - a.offset)
      throw BundleFormatError("the data of asset " + quoted(a.path) + " (" + std::to_string(a.size) +
                              " bytes at " + std::to_string(a.offset) + ") lies past the end of the data (" +
                              std::to_string(t.dataSize) + " bytes)");
    uint32_t sprites = c.count(kMinSprite, "sprite");
    a.sprites.resize(sprites);
    for (SpriteEntry& s : a.sprites) readSprite(c, s, a.path);
  }
  if (t.flags & kFlagDependencies) {
    uint32_t deps = c.count(kMinDependency, "dependency");
    t.dependencies.reserve(deps);
    for (uint32_t i = 0; i < deps; ++i) {
      t.dependencies.push_back(c.str("a dependency name"));
      if (t.dependencies.back().empty()) throw BundleFormatError("a dependency has an empty name");
    }
  }
  // Leftover bytes mean the table and this parser disagree on the layout, for example a dependency
  // list without its flag.
  if (c.left() != 0)
    throw BundleFormatError("the table has " + std::to_string(c.left()) + " stray bytes at its end");
  return t;
}

std::shared_ptr<const BundleContents> BundleContents::open(std::unique_ptr<ByteSource> source,
                                                           std::string& error) {
  auto contents = std::make_shared<BundleContents>();
  try {
    // Only format errors become a nullptr; other exceptions, such as a failed allocation, pass on
    // to the caller.
    contents->m_table = readBundleTable(*source);
  } catch (const BundleFormatError& e) {
    error = e.what();
    return nullptr;
  }
  contents->m_source = std::move(source);
  const auto& assets = contents->m_table.assets;
  for (int i = 0; i < int(assets.size()); ++i) {
    const std::string& path = assets[size_t(i)].path;
    // The stored paths are already lowercase, so two that differ only in letter case collide here
    // and the bundle is refused.
    if (!contents->m_byPath.emplace(path, i).second) {
      error = "two assets have the path " + quoted(path);
      return nullptr;
    }
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    contents->m_byFileName[file].push_back(i);
    size_t dot = file.rfind('.');
    // "ui/hero.png" is filed under "hero.png" and "hero", and "a.tar.gz" also under "a.tar". A
    // leading dot doesn't count as an extension, so ".config" is not also filed under an empty
    // name.
    if (dot != std::string::npos && dot > 0) contents->m_byFileName[file.substr(0, dot)].push_back(i);
  }
  return contents;
}

int BundleContents::findPath(std::string_view path) const {
  auto it = m_byPath.find(asciiLower(path));
  return it == m_byPath.end() ? -1 : it->second;
}

// The span points into the map's own vector, so it must not outlive this BundleContents.
std::span<const int> BundleContents::findFileName(std::string_view name) const {
  auto it = m_byFileName.find(asciiLower(name));
  if (it == m_byFileName.end()) return {};
  return it->second;
}

bool BundleContents::readData(int index, std::vector<uint8_t>& out, std::string& error) const {
  if (index < 0 || index >= count()) {
    error = "no such asset";
    return false;
  }
  const AssetEntry& e = entry(index);
  out.resize(size_t(e.size));
  // An empty asset succeeds without touching the source. After a failed read the output is
  // cleared, so no partly filled buffer is left behind.
  if (e.size && !m_source->read(m_table.dataOffset + e.offset, out.data(), size_t(e.size))) {
    error = "the bundle file can't be read (changed or shortened since it was opened?)";
    out.clear();
    return false;
  }
  return true;
}

bool BundleContents::readRange(int index, uint64_t offset, void* dst, size_t n) const {
  if (index < 0 || index >= count()) return false;
  const AssetEntry& e = entry(index);
  // The order keeps the subtraction from wrapping. For an entry of 100 bytes, offset 100 with n 0
  // succeeds and with n 1 fails.
  if (offset > e.size || n > e.size - offset) return false;
  return n == 0 || m_source->read(m_table.dataOffset + e.offset + offset, dst, n);
}

}  // namespace korva
