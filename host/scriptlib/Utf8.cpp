/*
 * Converts text between UTF-8, UTF-16 and UTF-32, and makes bytes printable for messages. The two
 * nextCodePoint overloads decode one code point and move the caller's index, and appendUtf8
 * encodes one; the string conversions are loops over these. decodeTextFile picks a path by
 * byte-order mark: UTF-16 is gathered into units and then re-encoded, UTF-32 goes value by value
 * to appendUtf8, and the rest through sanitizeUtf8. The functions keep no state between calls.
 */
#include "host/scriptlib/Utf8.h"

#include <cstdint>

namespace korva::host {

namespace {
constexpr char32_t kReplacement = kReplacementCharacter;

bool isValidAscii(std::string_view bytes) {
  for (char ch : bytes)
    if (static_cast<std::uint8_t>(ch) >= 0x80) return false;
  return true;
}

// read(i) builds the unit from the two bytes at offset i, so byte order stays with the caller.
// Surrogate pairs are joined later, in utf16ToUtf8.
template <class ReadUnit>
std::string decodeUtf16(std::string_view bytes, ReadUnit read) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) units += read(i);
  std::string out = utf16ToUtf8(units);
  if (bytes.size() % 2) appendUtf8(out, kReplacement);
  return out;
}

template <class ReadUnit>
std::string decodeUtf32(std::string_view bytes, ReadUnit read) {
  std::string out;
  out.reserve(bytes.size() / 2);
  // Written as i + 3 < size because size() - 3 would wrap around for inputs shorter than three
  // bytes.
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    char32_t c = read(i);
    // appendUtf8 checks nothing, so surrogates and values past the Unicode range must be replaced
    // here.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    appendUtf8(out, c);
  }
  if (bytes.size() % 4) appendUtf8(out, kReplacement);
  return out;
}
}  // namespace

// The caller must pass a valid code point. U+20AC, for example, takes the three-byte branch and
// gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// An invalid sequence yields U+FFFD and consumes its longest valid prefix (at least one byte), the usual
// "maximal subpart" rule: overlong forms, surrogates and values above U+10FFFF never decode.
char32_t nextCodePoint(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t c;
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out as lead bytes because they could only encode values below 0x80.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    c = b0 & 0x0F;
    // After E0, a second byte below A0 would encode a value under 0x800, which fits in two bytes.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return kReplacement;
  }
  ++i;
  for (int k = 0; k < extra; ++k) {
    // Returning without moving i leaves the offending byte to start the next sequence: E2 82 41
    // gives U+FFFD, then 'A'.
    if (i >= text.size()) return kReplacement;
    std::uint8_t b = byte(i);
    if (b < lo || b > hi) return kReplacement;
    // Only the second byte has a narrowed range; later ones accept the full 80 to BF.
    lo = 0x80;
    hi = 0xBF;
    c = (c << 6) | (b & 0x3F);
    ++i;
  }
  return c;
}

char32_t nextCodePoint(std::u16string_view units, size_t& i) {
  char32_t c = units[i++];
  // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate without its partner
  // consumes only itself, so the following unit is still decoded.
  if (c >= 0xD800 && c <= 0xDBFF && i < units.size() && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
    return 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
  return c >= 0xD800 && c <= 0xDFFF ? kReplacement : c;
}

std::string sanitizeUtf8(std::string_view bytes) {
  if (isValidAscii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) appendUtf8(out, nextCodePoint(bytes, i));
  return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no sequence yields more units than it has bytes.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = nextCodePoint(text, i);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size();) appendUtf8(out, nextCodePoint(units, i));
  return out;
}

std::string utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  auto u8 = [&](size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  return decodeUtf16(bytes, [&](size_t i) {
    return bigEndian ? char16_t(u8(i) << 8 | u8(i + 1)) : char16_t(u8(i) | u8(i + 1) << 8);
  });
}

std::string decodeTextFile(std::string_view bytes) {
  auto u8 = [&](size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  using namespace std::string_view_literals;
  if (starts("\xEF\xBB\xBF"sv)) return sanitizeUtf8(bytes.substr(3));
  // Must be tested before the UTF-16 mark FF FE, which is a prefix of this one. The sv suffix
  // keeps the zero bytes in the literal.
  if (starts("\xFF\xFE\0\0"sv)) {
    return decodeUtf32(bytes.substr(4), [&](size_t i) {
      // i counts from after the mark, while u8 indexes the whole input, hence the added 4.
      return char32_t(u8(4 + i)) | char32_t(u8(5 + i)) << 8 | char32_t(u8(6 + i)) << 16 |
             char32_t(u8(7 + i)) << 24;
    });
  }
  if (starts("\0\0\xFE\xFF"sv)) {
    return decodeUtf32(bytes.substr(4), [&](size_t i) {
      return char32_t(u8(4 + i)) << 24 | char32_t(u8(5 + i)) << 16 | char32_t(u8(6 + i)) << 8 |
             char32_t(u8(7 + i));
    });
  }
  if (starts("\xFF\xFE"sv)) return utf16BytesToUtf8(bytes.substr(2), false);
  if (starts("\xFE\xFF"sv)) return utf16BytesToUtf8(bytes.substr(2), true);
  return sanitizeUtf8(bytes);
}

std::string escapeControlBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the < 0x20 test;
    // unsigned, they are copied unchanged, so UTF-8 text survives.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace korva::host
