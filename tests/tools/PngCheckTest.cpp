// The packer's check of PNG files agrees with the decoder the game loads them with: every pixel format
// and layout it decodes passes, a chunk whose CRC is wrong is damage (the decoder would not notice), and
// whatever else is wrong is left to the decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "tools/lib/PngCheck.h"

namespace korva::tools {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

void put32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// A zlib stream of stored (uncompressed) blocks, with its checksum.
Bytes zlibStored(const Bytes& raw) {
  Bytes out{0x78, 0x01};
  size_t at = 0;
  do {
    size_t n = std::min<size_t>(raw.size() - at, 65535);
    out.push_back(at + n == raw.size() ? 1 : 0);
    out.push_back(uint8_t(n)), out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(~n)), out.push_back(uint8_t(~n >> 8));
    out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  put32(out, (b << 16) | a);
  return out;
}

struct Png {
  uint32_t width = 4, height = 3;
  int depth = 8, type = 6, interlace = 0;
  std::vector<std::pair<std::string, Bytes>> before;  // chunks between IHDR and IDAT
  Bytes raw;         // the filtered rows; made from the size and format when empty
  int idatParts = 1;
  bool end = true;

  Bytes rows() const {
    int samples = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    auto pass = [&](uint32_t w, uint32_t h, Bytes& out) {
      size_t row = (size_t(w) * samples * depth + 7) / 8;
      for (uint32_t y = 0; y < h; ++y) {
        out.push_back(uint8_t(y % 5));  // every filter in turn
        for (size_t x = 0; x < row; ++x) out.push_back(uint8_t(x * 7 + y));
      }
    };
    Bytes out;
    if (!interlace) {
      pass(width, height, out);
    } else {
      const int p[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
      for (auto& q : p) {
        uint32_t w = (width - q[0] + q[2] - 1) / q[2], h = (height - q[1] + q[3] - 1) / q[3];
        if (width > uint32_t(q[0]) && height > uint32_t(q[1])) pass(w, h, out);
      }
    }
    return out;
  }
  Bytes bytes() const {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const std::string& name, const Bytes& data) {
      put32(out, uint32_t(data.size()));
      size_t at = out.size();
      out.insert(out.end(), name.begin(), name.end());
      out.insert(out.end(), data.begin(), data.end());
      put32(out, crc32(out.data() + at, 4 + data.size()));
    };
    Bytes ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(type), 0, 0, uint8_t(interlace)});
    chunk("IHDR", ihdr);
    for (const auto& [name, data] : before) chunk(name, data);
    Bytes z = zlibStored(raw.empty() ? rows() : raw);
    size_t part = (z.size() + size_t(idatParts) - 1) / size_t(idatParts);
    for (size_t at = 0; at < z.size(); at += part)
      chunk("IDAT", Bytes(z.begin() + long(at), z.begin() + long(std::min(z.size(), at + part))));
    if (end) chunk("IEND", {});
    return out;
  }
};

Bytes palette(int n) {
  Bytes p;
  for (int i = 0; i < n * 3; ++i) p.push_back(uint8_t(i));
  return p;
}

TEST(PngCheck, PassesWhatDecodesFindsWrongChecksumsAndLeavesTheRestToTheDecoder) {
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    PngVerdict verdict;
    bool decodes = false;
  };
  auto png = [](std::function<void(Png&)> f) {
    return [f] {
      Png p;
      f(p);
      return p.bytes();
    };
  };
  const Case cases[] = {
      {"RGBA, 8 bits", png([](Png&) {}), PngVerdict::Decodes, true},
      {"RGB, 16 bits", png([](Png& p) { p.type = 2, p.depth = 16; }), PngVerdict::Decodes, true},
      {"grey, 1 bit, a width that leaves bits over", png([](Png& p) { p.type = 0, p.depth = 1, p.width = 13; }),
       PngVerdict::Decodes, true},
      {"grey and alpha", png([](Png& p) { p.type = 4; }), PngVerdict::Decodes, true},
      {"a palette with transparency",
       png([](Png& p) {
         p.type = 3, p.depth = 4;
         p.before = {{"PLTE", palette(16)}, {"tRNS", Bytes(16, 128)}};
       }),
       PngVerdict::Decodes, true},
      {"interlaced, smaller than a pass", png([](Png& p) { p.interlace = 1, p.width = 5, p.height = 3; }),
       PngVerdict::Decodes, true},
      {"pixels in three IDAT chunks and an unknown ancillary chunk",
       png([](Png& p) {
         p.idatParts = 3;
         p.before = {{"teXt", Bytes{'a', 0, 'b'}}};
       }),
       PngVerdict::Decodes, true},
      {"a wrong CRC",
       [] {
         Bytes b = Png{}.bytes();
         b[b.size() - 20] ^= 1;  // inside the IDAT chunk's data
         return b;
       },
       PngVerdict::Damaged, true},
      {"cut before its end", png([](Png& p) { p.end = false; }), PngVerdict::Unsure},
      {"a chunk longer than the file",
       [] {
         Bytes b = Png{}.bytes();
         b.erase(b.end() - 20, b.end());
         return b;
       },
       PngVerdict::Unsure},
      {"an unknown row filter", png([](Png& p) { p.raw = Bytes(4 * 3 * 4 + 3, 0), p.raw[17] = 5; }),
       PngVerdict::Unsure},
      {"rows missing", png([](Png& p) { p.raw = Bytes(20, 0); }), PngVerdict::Unsure},
      {"rows over (the decoder takes them)", png([](Png& p) { p.raw = Bytes(100, 0); }), PngVerdict::Unsure, true},
      {"a palette picture without its palette", png([](Png& p) { p.type = 3; }),
       PngVerdict::Unsure},
      {"transparency with an alpha channel", png([](Png& p) { p.before = {{"tRNS", Bytes(8, 0)}}; }),
       PngVerdict::Unsure},
      {"an unknown critical chunk", png([](Png& p) { p.before = {{"ZZZZ", Bytes{1}}}; }),
       PngVerdict::Unsure},
      {"3 bits a sample", png([](Png& p) { p.depth = 3; }), PngVerdict::Unsure},
      {"no pixels", png([](Png& p) { p.width = 0; }), PngVerdict::Unsure},
      {"larger than a texture can be", png([](Png& p) { p.width = 9000, p.raw = Bytes(1, 0); }),
       PngVerdict::Unsure},
      {"only a signature",
       [] {
         return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 'c', 'u', 't'};
       },
       PngVerdict::Unsure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = c.make();
    std::string error, decodeError;
    ImageData image;
    EXPECT_EQ(checkPng(b, error), c.verdict) << error;
    EXPECT_EQ(decodeImage(b, image, decodeError), c.decodes) << decodeError;
    if (c.verdict == PngVerdict::Damaged) {
      EXPECT_NE(error.find("the CRC of its IDAT chunk does not match"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace korva::tools
