// Damaged bundle files: each is an error that names the file, never a crash.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/AssetDecoders.h"
#include "engine/assets/AudioCodec.h"
#include "engine/assets/ImageCodec.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/ObjectStore.h"
#include "tests/engine/bundle/BundleTestSupport.h"

namespace korva {
namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void put64(Bytes& b, size_t at, uint64_t v) {
  put32(b, at, uint32_t(v));
  put32(b, at + 4, uint32_t(v >> 32));
}
// Writes the checksum that matches the bytes, so a damaged field reaches the parser.
void seal(Bytes& b) {
  BundleChecksum sum;
  sum.add(b.data(), b.size());
  put64(b, bundleformat::kChecksumOffset, sum.digest());
}
size_t find(const Bytes& b, std::string_view s, size_t from = 0) {
  auto it = std::search(b.begin() + long(from), b.end(), s.begin(), s.end());
  return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

class BundleDamageTest : public test::EngineFixture {
 protected:
  // Name "dmg"; assets x1 (texture with one sprite) and x2 (text); dependency "base".
  Bytes good() {
    BundleWriter w("dmg");
    w.addAsset("assets/x1.png", AssetKind::Texture, test::makePng(2, 2), {{"s", {0, 0, 1, 1}, {}, {}, 100}});
    w.addAsset("assets/x2.txt", AssetKind::Text, std::string_view("text"));
    w.setDependencies({"base"});
    return w.toBytes();
  }
  // Offsets of fields in good(): the first asset's data size, its sprite count and the first sprite float.
  size_t firstAssetSize(const Bytes& b) { return find(b, "texture") + 7 + 8; }
  size_t firstSpriteCount(const Bytes& b) { return firstAssetSize(b) + 8; }
};

TEST_F(BundleDamageTest, EachDamageIsAnErrorNamingTheFile) {
  const Bytes g = good();
  const size_t dataStart = bundleformat::kHeaderSize + (g[16] | (g[17] << 8));
  // A field changed and the checksum made to match: what a crafted file looks like.
  auto edit = [&](auto fn) {
    Bytes b = g;
    fn(b);
    if (b.size() >= bundleformat::kHeaderSize) seal(b);
    return b;
  };
  // A byte changed by damage, checksum left as written.
  auto flip = [&](size_t at) {
    Bytes b = g;
    b[at] ^= 0x10;
    return b;
  };
  struct Case {
    std::string what;
    Bytes bytes;
    std::string reason;
  } cases[] = {
      {"empty file", {}, "the file is truncated (0 bytes; the header needs 40)"},
      {"cut in the magic", Bytes(g.begin(), g.begin() + 7), "the file is truncated"},
      {"cut in the header", Bytes(g.begin(), g.begin() + 31), "the file is truncated"},
      {"cut in the table", Bytes(g.begin(), g.begin() + 40),
       "the file is truncated (40 bytes; the table needs"},
      {"cut in the data", Bytes(g.begin(), g.end() - 1), "the data needs"},
      {"cut at the data", Bytes(g.begin(), g.begin() + long(dataStart)), "the data needs"},
      {"wrong magic", edit([](Bytes& b) { b[0] = 'X'; }), "not a bundle file (wrong magic)"},
      {"future version", edit([](Bytes& b) { put32(b, 8, 3); }), "format version 3 is not supported"},
      {"older version", edit([](Bytes& b) { put32(b, 8, 1); }),
       "format version 1 is too old (this build reads 2); pack the game again"},
      {"a flipped data byte", flip(g.size() - 1), "the checksum does not match the contents: the file is damaged"},
      {"a flipped table byte", flip(dataStart - 1), "the checksum does not match the contents"},
      {"a flipped reserved header byte", flip(20), "the checksum does not match the contents"},
      {"version 0", edit([](Bytes& b) { put32(b, 8, 0); }), "format version 0 is not supported"},
      {"unknown flag", edit([](Bytes& b) { put32(b, 12, 1 | 8); }), "unknown flags 8"},
      {"table past the end", edit([](Bytes& b) { put32(b, 16, 0xFFFFFFF0u); }), "the table needs"},
      {"data size past the end", edit([](Bytes& b) { put64(b, 24, ~uint64_t(0)); }), "the data needs"},
      {"stray bytes", edit([](Bytes& b) { b.push_back(0); }), "1 stray bytes after its data"},
      {"asset length past the data", edit([&](Bytes& b) { put64(b, firstAssetSize(b), 1u << 20); }),
       "the data of asset 'assets/x1.png' (1048576 bytes at 0) lies past the end of the data"},
      {"asset length overflows", edit([&](Bytes& b) { put64(b, firstAssetSize(b), ~uint64_t(0)); }),
       "lies past the end of the data"},
      {"asset offset overflows", edit([&](Bytes& b) { put64(b, firstAssetSize(b) - 8, ~uint64_t(0) - 2); }),
       "lies past the end of the data"},
      {"huge asset count", edit([&](Bytes& b) { put32(b, find(b, "dmg") + 3, 0xFFFFFFFFu); }),
       "the asset count 4294967295 is more than the table can hold"},
      {"huge sprite count", edit([&](Bytes& b) { put32(b, firstSpriteCount(b), 0x7FFFFFFFu); }),
       "the sprite count 2147483647 is more than the table can hold"},
      {"huge dependency count", edit([&](Bytes& b) { put32(b, find(b, "base") - 6, 0x10000000u); }),
       "the dependency count 268435456 is more than the table can hold"},
      {"string past the table", edit([&](Bytes& b) { b[find(b, "base") - 2] = 0xFF; }),
       "the table ends inside a dependency name"},
      {"stray table bytes", edit([&](Bytes& b) {
         b[find(b, "base") - 2] = 3;  // "bas", leaving one byte of the table unread
       }),
       "the table has 1 stray bytes at its end"},
      {"no bundle name", edit([&](Bytes& b) { b[bundleformat::kHeaderSize] = 0; }), "the bundle has no name"},
      {"sprite rect not finite", edit([&](Bytes& b) { put32(b, firstSpriteCount(b) + 4 + 3, 0x7FC00000u); }),
       "sprite 's' of asset 'assets/x1.png' holds a number that is not finite"},
      {"sprite without size", edit([&](Bytes& b) { put32(b, firstSpriteCount(b) + 4 + 3 + 8, 0); }),
       "has an empty or negative rect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = file("damaged");
    test::writeBytes(path, c.bytes);
    errors.clear();
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to open bundle '" + path + "': ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  }
  // Two paths made equal.
  Bytes dup = g;
  size_t second = find(dup, "x2.txt");
  const char* same = "x1.png";
  std::copy(same, same + 6, dup.begin() + long(second));
  seal(dup);
  test::writeBytes(file("dup"), dup);
  errors.clear();
  EXPECT_EQ(AssetBundle::LoadFromFile(file("dup")), nullptr);
  EXPECT_EQ(lastError(),
            "Failed to open bundle '" + file("dup") + "': two assets have the path 'assets/x1.png'");
  EXPECT_EQ(AssetBundle::LoadFromFile(file("no such file")), nullptr);
  EXPECT_EQ(lastError(), "Failed to open bundle '" + file("no such file") + "': No such file or directory");
  EXPECT_EQ(AssetBundle::LoadFromFile(dir.string()), nullptr);
  EXPECT_EQ(lastError(), "Failed to open bundle '" + dir.string() + "': not a regular file");
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

// Every byte of a small bundle flipped in turn: refused by its checksum; with the checksum made to
// match, the bundle is refused or opens and loads cleanly.
TEST_F(BundleDamageTest, FlippedBytesNeverCrash) {
  const Bytes g = good();
  int refused = 0, opened = 0;
  for (size_t i = 0; i < g.size(); ++i) {
    for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
      Bytes b = g;
      b[i] ^= mask;
      errors.clear();
      ASSERT_EQ(AssetBundle::LoadFromMemory(b), nullptr) << "byte " << i;
      ASSERT_EQ(errors.size(), 1u);
      if (i >= bundleformat::kChecksumOffset) {
        EXPECT_NE(errors[0].find("the checksum does not match"), std::string::npos) << errors[0];
      }
      seal(b);
      errors.clear();
      AssetBundle* bundle = AssetBundle::LoadFromMemory(b);
      if (!bundle) {
        ++refused;
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("Failed to open bundle '<memory>': ", 0), 0u) << errors[0];
        continue;
      }
      ++opened;
      bundle->LoadAllAssets();
      bundle->Unload(true);
      ObjectStore::flush();
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(opened, 0);
}

// Inputs the fuzzer once failed on (kept in its seed corpus) go through the same loads as there.
TEST_F(BundleDamageTest, InputsTheFuzzerFoundStayHandled) {
  const auto corpus = std::filesystem::path(KORVA_SOURCE_DIR) / "fuzz" / "corpus" / "bundle";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().string());
    Bytes b = test::readBytes(entry.path().string());
    ++inputs;
    if (b.size() >= 8 && std::equal(b.begin(), b.begin() + 8, bundleformat::kMagic)) {
      errors.clear();
      if (AssetBundle* bundle = AssetBundle::LoadFromMemory(b)) {
        bundle->LoadAllAssets();
        bundle->Unload(true);
      }
      // A seed in an old format or with a stale checksum would stop at the header and test nothing.
      for (const std::string& e : errors) {
        EXPECT_EQ(e.find("format version"), std::string::npos) << e;
        EXPECT_EQ(e.find("checksum"), std::string::npos) << e;
      }
      continue;
    }
    AudioData audio;
    ImageData image;
    std::string error;
    decodeOgg(b, audio, error);
    decodeWav(b, audio, error);
    decodeImage(b, image, error);
  }
  EXPECT_GT(inputs, 0);
  // An Ogg stream whose comment header claims a length near 2^31 is refused, not allocated.
  Bytes huge = test::readBytes((corpus / "vorbis-huge-comment").string());
  AudioData audio;
  std::string error;
  EXPECT_FALSE(decodeOgg(huge, audio, error));
  EXPECT_EQ(error, "the Ogg Vorbis comment header is damaged");
}

}  // namespace
}  // namespace korva
