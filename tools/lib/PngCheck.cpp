/*
 * Judges a PNG in two stages. checkPng first walks the chunks in file order, testing length, CRC
 * and position and collecting the IDAT spans; it then works out from the header how many row bytes
 * to expect and inflates the pixel data into a buffer of that size. The spans point into the
 * caller's bytes, so pixel data is copied only when several chunks must be joined. The error text
 * is written only when the verdict is not Decodes.
 */
#include "tools/lib/PngCheck.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/assets/ImageCodec.h"  // kMaxTextureSize

namespace korva::tools {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its integers high byte first. Each byte is widened before the shift, so a top byte of
// 0x80 or more does not land in the sign bit of an int.
uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Samples per pixel of each colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA), and the
// bit depths the format allows for it.
bool formatAllowed(int type, int depth, int& samples) {
  // samples is set before the depth is tested, so it may have changed even when the answer is
  // false; callers use it only after true.
  switch (type) {
    case 0:
      samples = 1;
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      samples = 1;
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
      samples = 3;
      return depth == 8 || depth == 16;
    case 4:
      samples = 2;
      return depth == 8 || depth == 16;
    case 6:
      samples = 4;
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// The rows of one image (or interlace pass): their count and bytes each, the filter byte included.
struct Rows {
  uint64_t count, bytes;
};

// Ties the libdeflate handle to its owner's lifetime; checkPng keeps one per thread, freed when
// the thread ends.
struct Decompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Decompressor() { libdeflate_free_decompressor(d); }
};

}  // namespace

bool isPng(std::span<const uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

PngVerdict checkPng(std::span<const uint8_t> b, std::string& error) {
  uint32_t width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0, samples = 0;
  size_t palette = 0;
  bool header = false, ended = false, idatDone = false;
  auto damaged = [](std::string& e, const std::string& why) {
    e = why;
    return PngVerdict::Unsure;
  };
  if (!isPng(b)) return damaged(error, "no PNG signature");
  std::vector<std::span<const uint8_t>> idat;
  size_t compressed = 0;
  for (size_t pos = 8; !ended;) {
    // 12 is the length, type and CRC fields, four bytes each. pos starts at 8 and advances only by
    // sizes already found to fit, so the subtraction cannot wrap.
    if (b.size() - pos < 12) return damaged(error, "it ends before its IEND chunk");
    const uint32_t len = be32(&b[pos]);
    if (len > b.size() - pos - 12) return damaged(error, "a PNG chunk runs past the end of the file");
    const uint8_t* typeBytes = &b[pos + 4];
    const uint8_t* data = typeBytes + 4;
    std::string name(reinterpret_cast<const char*>(typeBytes), 4);
    // The CRC covers the type and the data but not the length field, hence 4 + len. It is tested
    // before the chunk is interpreted, so a broken chunk is reported as Damaged and not as an odd
    // header.
    if (libdeflate_crc32(0, typeBytes, 4 + size_t(len)) != be32(data + len)) {
      error = "the picture is damaged (the CRC of its " + name + " chunk does not match)";
      return PngVerdict::Damaged;
    }
    pos += 12 + size_t(len);
    // A picture made for old iPhones (its own pixel order, raw deflate) is the decoder's to judge.
    if (!header && name == "CgBI") return damaged(error, "an iPhone picture");
    if (!header && name != "IHDR") return damaged(error, "the first chunk is not IHDR");
    if (name == "IHDR") {
      if (header) return damaged(error, "a second IHDR chunk");
      if (len != 13) return damaged(error, "a bad IHDR chunk");
      header = true;
      width = be32(data);
      height = be32(data + 4);
      depth = data[8];
      type = data[9];
      interlace = data[12];
      if (width == 0 || height == 0) return damaged(error, "a picture of no pixels");
      if (width > uint32_t(kMaxTextureSize) || height > uint32_t(kMaxTextureSize))
        return damaged(error, "larger than a texture can be");
      if (!formatAllowed(type, depth, samples))
        return damaged(error, "colour type " + std::to_string(type) + " with " + std::to_string(depth) + " bits");
      if (data[10] != 0 || data[11] != 0 || interlace > 1)
        return damaged(error, "an unknown compression, filter or interlace method");
    } else if (name == "PLTE") {
      if (!idat.empty()) return damaged(error, "a PLTE chunk after the pixels");
      if (len == 0 || len > 256 * 3 || len % 3 != 0) return damaged(error, "a bad PLTE chunk");
      palette = len / 3;
    } else if (name == "tRNS") {
      if (!idat.empty()) return damaged(error, "a tRNS chunk after the pixels");
      // A palette picture needs PLTE first and has at most one alpha byte per entry. Grey and RGB
      // name one transparent colour at two bytes a sample, so 2 or 6 bytes; types 4 and 6 already
      // carry alpha and may not have the chunk.
      if (type == 3 ? (palette == 0 || len > palette) : (type == 4 || type == 6 || len != uint32_t(samples) * 2))
        return damaged(error, "a bad tRNS chunk");
    } else if (name == "IDAT") {
      if (idatDone) return damaged(error, "IDAT chunks apart from each other");
      if (type == 3 && palette == 0) return damaged(error, "a palette picture without a PLTE chunk");
      idat.push_back({data, len});
      compressed += len;
    } else if (name == "IEND") {
      ended = true;
    } else if (!(typeBytes[0] & 0x20)) {
      // A clear 0x20 bit means an upper-case first letter, which marks a chunk a decoder must
      // understand. Unknown lower-case ones such as tEXt are skipped once their CRC matches.
      return damaged(error, "an unknown critical chunk " + name);
    }
    // Any other chunk closes the run of IDATs, so a later IDAT is refused.
    if (name != "IDAT" && !idat.empty()) idatDone = true;
  }
  if (idat.empty()) return damaged(error, "no IDAT chunk");

  // The rows the header promises: one image, or the seven passes of an interlaced one.
  const uint64_t bitsPerPixel = uint64_t(samples) * uint64_t(depth);
  std::vector<Rows> passes;
  // Rounds each row up to whole bytes and adds the filter byte: 10 pixels of 1 bit give (10 + 7) /
  // 8 + 1 = 3. An empty pass has no rows, so not even filter bytes.
  auto rows = [&](uint64_t w, uint64_t h) {
    if (w > 0 && h > 0) passes.push_back({h, (w * bitsPerPixel + 7) / 8 + 1});
  };
  if (interlace == 0) {
    rows(width, height);
  } else {
    // Each pass is x start, y start, x step, y step.
    static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    // Rounds (size - start) / step up. For width 3 in the second pass, 3 - 4 + 8 - 1 = 6 and 6 / 8
    // = 0 columns; the unsigned wrap at 3 - 4 is undone by adding the step.
    for (const auto& p : kPass)
      rows((width - uint32_t(p[0]) + uint32_t(p[2]) - 1) / uint32_t(p[2]),
           (height - uint32_t(p[1]) + uint32_t(p[3]) - 1) / uint32_t(p[3]));
  }
  uint64_t expected = 0;
  for (const Rows& r : passes) expected += r.count * r.bytes;

  // The pixel rows, inflated whole: exactly as many bytes as promised, the zlib checksum right, and a
  // known filter at the start of every row.
  std::vector<uint8_t> joined;
  std::span<const uint8_t> stream = idat.front();
  if (idat.size() > 1) {
    joined.reserve(compressed);
    for (auto part : idat) joined.insert(joined.end(), part.begin(), part.end());
    stream = joined;
  }
  static thread_local Decompressor inflater;
  static thread_local std::vector<uint8_t> raw;
  // The buffer keeps its capacity between calls on the same thread.
  raw.resize(size_t(expected));
  size_t got = 0;
  libdeflate_result r =
      libdeflate_zlib_decompress(inflater.d, stream.data(), stream.size(), raw.data(), raw.size(), &got);
  if (r == LIBDEFLATE_INSUFFICIENT_SPACE) return damaged(error, "more pixel data than its size holds");
  if (r != LIBDEFLATE_SUCCESS) return damaged(error, "its pixel data does not inflate");
  // Because got is passed, libdeflate reports success for short output too, so the length has to
  // be compared here.
  if (got != expected) return damaged(error, "less pixel data than its size needs");
  // at steps from one filter byte to the next; the length check above keeps it inside raw. PNG
  // defines filters 0 to 4.
  size_t at = 0;
  for (const Rows& p : passes)
    for (uint64_t row = 0; row < p.count; ++row, at += size_t(p.bytes))
      if (raw[at] > 4) return damaged(error, "an unknown row filter");
  return PngVerdict::Decodes;
}

}  // namespace korva::tools
