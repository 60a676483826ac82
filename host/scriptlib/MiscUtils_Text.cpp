// MiscUtils: text encodings, numerals and display widths.
#include "host/scriptlib/MiscUtils.h"

#include <cctype>
#include <random>
#include <stdexcept>

#include "host/Messages.h"
#include "host/scriptlib/LogUtils.h"
#include "host/scriptlib/Utf8.h"

namespace korva::host {

namespace {

// L + (B - L) / 2 with L the UTF-16 units and B the UTF-8 bytes.
int64_t displayWidth(std::u16string_view u) {
  int64_t bytes = 0;
  // nextCodePoint moves i forward, by two units for a surrogate pair, so the loop has no step of
  // its own.
  for (size_t i = 0; i < u.size();) {
    char32_t cp = nextCodePoint(u, i);
    bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  }
  auto units = static_cast<int64_t>(u.size());
  // "a中" has 2 units and 4 bytes, giving 2 + 2 / 2 = 3: one column for the letter, two for the
  // ideograph. The division is done once for the whole string, so a single "é" (1 unit, 2 bytes)
  // still counts as 1.
  return units + (bytes - units) / 2;
}

}  // namespace

// Case, hyphens, underscores and spaces are ignored, so "UTF-16 BE" becomes "utf16be". A plain
// "utf16" means little-endian, and an unknown or empty name throws.
TextEncoding textEncodingByName(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ') key.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  if (key == "utf8") return TextEncoding::Utf8;
  if (key == "ascii" || key == "usascii") return TextEncoding::Ascii;
  if (key == "utf16" || key == "utf16le" || key == "unicode") return TextEncoding::Utf16LE;
  if (key == "utf16be" || key == "bigendianunicode") return TextEncoding::Utf16BE;
  throw std::invalid_argument(msg::format(msg::kUnknownEncoding, {name}));
}

std::string encodeText(std::string_view utf8, TextEncoding encoding) {
  std::string out;
  switch (encoding) {
    case TextEncoding::Utf8:
      return sanitizeUtf8(utf8);
    case TextEncoding::Ascii:
      for (size_t i = 0; i < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, i);
        // One '?' stands for a whole code point here, while decodeText puts one for each byte
        // outside ASCII.
        out.push_back(cp < 0x80 ? char(cp) : '?');
      }
      return out;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      std::u16string u = utf8ToUtf16(utf8);
      bool big = encoding == TextEncoding::Utf16BE;
      out.reserve(u.size() * 2);
      for (char16_t c : u) {
        char lo = char(c & 0xFF), hi = char(c >> 8);
        // U+4E2D becomes 2D 4E in little-endian and 4E 2D in big-endian order; no byte order mark
        // is put in front.
        out.push_back(big ? hi : lo);
        out.push_back(big ? lo : hi);
      }
      return out;
    }
  }
  return out;
}

std::string decodeText(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return sanitizeUtf8(bytes);
    case TextEncoding::Ascii: {
      std::string out(bytes);
      for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      return out;
    }
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
      return utf16BytesToUtf8(bytes, encoding == TextEncoding::Utf16BE);
  }
  return {};
}

// Accepts 0 to 99999 and throws outside that range; 0 itself gives an empty string, not "零".
std::string MiscUtils::NumToString(int num) {
  if (num < 0 || num > 99999) throw std::out_of_range(msg::format(msg::kNumeralRange, {std::to_string(num)}));
  static constexpr const char* kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  static constexpr const char* kUnits[] = {"", "十", "百", "千", "万"};
  std::string digits = std::to_string(num);
  std::string out;
  if (num == 0) return out;
  bool zeros = false;
  for (size_t i = 0; i < digits.size(); ++i) {
    int d = digits[i] - '0';
    if (d == 0) {
      zeros = true;
      continue;
    }
    // A run of zeros is written once, and only when another digit follows: 1005 gives "一千零五",
    // while 100 gives just "一百".
    if (zeros) out += kDigits[0];
    zeros = false;
    out += kDigits[d];
    out += kUnits[digits.size() - 1 - i];
  }
  // Only 10 to 19 start with "一十", which is shortened, so 12 reads "十二"; 110 keeps its inner "一十"
  // and reads "一百一十".
  static const std::string kOneTen = std::string(kDigits[1]) + kUnits[1];
  if (out.starts_with(kOneTen)) out.replace(0, kOneTen.size(), kUnits[1]);
  return out;
}

std::string MiscUtils::GetRandomString(int length) {
  static constexpr std::string_view kChars = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Seeded once and shared by all calls, so each call continues the same sequence.
  static std::mt19937 random{std::random_device{}()};
  std::string out;
  if (length <= 0) return out;
  // Both bounds are inclusive, hence the size minus one.
  std::uniform_int_distribution<size_t> pick(0, kChars.size() - 1);
  out.reserve(length);
  for (int i = 0; i < length; ++i) out.push_back(kChars[pick(random)]);
  return out;
}

int MiscUtils::GetStringLengthByGBK(std::string_view str) {
  if (str.empty()) return 0;
  return static_cast<int>(displayWidth(utf8ToUtf16(str)));
}

// Text that already fits comes back unchanged. Otherwise units are dropped from the end until the
// width is at most length - 2, and replaceTxt is appended: with length 6, "abcdefgh" keeps "abcd".
std::string MiscUtils::ReduceStringToLength(std::string_view str, int length, std::string_view replaceTxt) {
  std::u16string units = utf8ToUtf16(str);
  if (displayWidth(units) <= length) return std::string(str);
  // Two units stay free for a two-unit ellipsis; replaceTxt itself is not measured.
  while (displayWidth(units) > int64_t(length) - 2) {
    // Reached when length is below 2, as even an empty text is then too wide; the result is empty,
    // without replaceTxt.
    if (units.empty()) {
      LogUtils::Log(msg::format(msg::kShortenText, {str, std::to_string(length)}));
      return {};
    }
    units.pop_back();
  }
  return utf16ToUtf8(units) + std::string(replaceTxt);
}
}  // namespace korva::host
