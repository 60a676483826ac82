#include "host/scriptlib/MiscUtils.h"

#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/platform/Device.h"
#include "host/scriptlib/LogUtils.h"
#include "host/scriptlib/OpenSslError.h"
#include "host/scriptlib/WaitForUtils.h"

namespace korva::host {

namespace fs = std::filesystem;

// ---- Calendar arithmetic (proleptic Gregorian, day 0 = 1970-01-01).

namespace {

constexpr int64_t floorDiv(int64_t n, int64_t d) {
  int64_t q = n / d;
  return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

constexpr int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = floorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month, day;
};

constexpr Civil civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

static_assert(daysFromCivil(1, 1, 1) * DateTime::kTicksPerDay == DateTime::kMinTicks);
static_assert(daysFromCivil(10000, 1, 1) * DateTime::kTicksPerDay == DateTime::kMaxTicks + 1);

int64_t dayOf(int64_t ticks) {
  return floorDiv(ticks, DateTime::kTicksPerDay);
}
int64_t tickOfDay(int64_t ticks) {
  return ticks - dayOf(ticks) * DateTime::kTicksPerDay;
}

// n / d rounded to the nearest integer, a half going to the even neighbour (d > 0).
int64_t divRoundHalfEven(int64_t n, int64_t d) {
  int64_t q = floorDiv(n, d);
  int64_t r = n - q * d;
  if (2 * r > d || (2 * r == d && (q & 1))) ++q;
  return q;
}

[[noreturn]] void outOfRange(const std::string& what) {
  throw std::out_of_range("Failed to convert '" + what +
                          "': outside the date-time range 0001-01-01 to 9999-12-31");
}

DateTime epochPlus(int64_t amount, int64_t ticksPerUnit) {
  int64_t ticks = 0;
  int64_t zone = MiscUtils::epochZoneOffsetSeconds() * DateTime::kTicksPerSecond;
  if (__builtin_mul_overflow(amount, ticksPerUnit, &ticks) || __builtin_add_overflow(ticks, zone, &ticks) ||
      ticks < DateTime::kMinTicks || ticks > DateTime::kMaxTicks)
    outOfRange(std::to_string(amount));
  return DateTime{ticks};
}

}  // namespace

DateTime DateTime::fromTicks(int64_t ticks) {
  if (ticks < kMinTicks || ticks > kMaxTicks) outOfRange(std::to_string(ticks) + " ticks");
  return DateTime{ticks};
}

DateTime DateTime::fromCivil(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  bool valid = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
               day <= kDays[month >= 1 && month <= 12 ? month - 1 : 0] + (month == 2 && leap) && hour >= 0 &&
               hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && millisecond >= 0 &&
               millisecond < 1000;
  if (!valid)
    throw std::out_of_range("Failed to make date-time '" + std::to_string(year) + "-" +
                            std::to_string(month) + "-" + std::to_string(day) + " " + std::to_string(hour) +
                            ":" + std::to_string(minute) + ":" + std::to_string(second) + "." +
                            std::to_string(millisecond) + "': not a valid calendar date and time");
  int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return DateTime{seconds * kTicksPerSecond + millisecond * kTicksPerMillisecond};
}

DateTime DateTime::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tzset();
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return DateTime{(int64_t(ts.tv_sec) + local.tm_gmtoff) * kTicksPerSecond + ts.tv_nsec / 100};
}

int DateTime::year() const {
  return static_cast<int>(civilFromDays(dayOf(ticks)).year);
}
int DateTime::month() const {
  return civilFromDays(dayOf(ticks)).month;
}
int DateTime::day() const {
  return civilFromDays(dayOf(ticks)).day;
}
int DateTime::hour() const {
  return static_cast<int>(tickOfDay(ticks) / (3600 * kTicksPerSecond));
}
int DateTime::minute() const {
  return static_cast<int>(tickOfDay(ticks) / (60 * kTicksPerSecond) % 60);
}
int DateTime::second() const {
  return static_cast<int>(tickOfDay(ticks) / kTicksPerSecond % 60);
}
int DateTime::millisecond() const {
  return static_cast<int>(tickOfDay(ticks) / kTicksPerMillisecond % 1000);
}

std::string DateTime::toString() const {
  Civil c = civilFromDays(dayOf(ticks));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", int(c.year), c.month, c.day, hour(),
                minute(), second());
  return buf;
}

// ---- Time stamps.

int64_t MiscUtils::epochZoneOffsetSeconds() {
  tzset();
  time_t epoch = 0;
  tm local{};
  localtime_r(&epoch, &local);
  if (local.tm_isdst <= 0) return local.tm_gmtoff;
  // The epoch fell in summer time (southern zones): take the zone's first standard offset after it.
  for (time_t day = 1; day <= 366; ++day) {
    time_t t = day * 86400;
    tm later{};
    localtime_r(&t, &later);
    if (later.tm_isdst <= 0) return later.tm_gmtoff;
  }
  return local.tm_gmtoff;
}

DateTime MiscUtils::TimestampInMillisecondsToDateTime(int64_t timestamp) {
  return epochPlus(timestamp, DateTime::kTicksPerMillisecond);
}

DateTime MiscUtils::TimestampInSecondsToDateTime(int64_t timestamp) {
  return epochPlus(timestamp, DateTime::kTicksPerSecond);
}

int64_t MiscUtils::DateTimeToTimestampInMilliseconds(DateTime value) {
  return divRoundHalfEven(value.ticks - epochZoneOffsetSeconds() * DateTime::kTicksPerSecond,
                          DateTime::kTicksPerMillisecond);
}

int64_t MiscUtils::DateTimeToTimestampInSeconds(DateTime value) {
  return divRoundHalfEven(value.ticks - epochZoneOffsetSeconds() * DateTime::kTicksPerSecond,
                          DateTime::kTicksPerSecond);
}

std::string MiscUtils::GetTimeStamp() {
  return std::to_string(divRoundHalfEven(DateTime::now().ticks, DateTime::kTicksPerSecond));
}

// ---- UTF-8 / UTF-16 and text encodings.

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes UTF-8; each byte that starts no valid sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok) ok = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!ok) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += len;
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Walks the code points of UTF-16; a lone surrogate is U+FFFD.
template <class Fn>
void forEachCodePoint(std::u16string_view u, Fn fn) {
  for (size_t i = 0; i < u.size(); ++i) {
    char32_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      fn(char32_t(0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00)));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      fn(char32_t(kReplacement));
    } else {
      fn(c);
    }
  }
}

std::string utf16ToUtf8(std::u16string_view u) {
  std::string out;
  out.reserve(u.size());
  forEachCodePoint(u, [&](char32_t cp) { appendUtf8(out, cp); });
  return out;
}

// L + (B - L) / 2 with L the UTF-16 units and B the UTF-8 bytes.
int64_t displayWidth(std::u16string_view u) {
  int64_t bytes = 0;
  forEachCodePoint(u, [&](char32_t cp) { bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; });
  auto units = static_cast<int64_t>(u.size());
  return units + (bytes - units) / 2;
}

std::string toHex(const unsigned char* data, size_t size, const char* digits = "0123456789abcdef") {
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}

std::string abbreviated(std::string_view text) {
  return text.size() <= 40 ? std::string(text) : std::string(text.substr(0, 37)) + "...";
}

}  // namespace

TextEncoding textEncodingByName(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ') key.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  if (key == "utf8") return TextEncoding::Utf8;
  if (key == "ascii" || key == "usascii") return TextEncoding::Ascii;
  if (key == "utf16" || key == "utf16le" || key == "unicode") return TextEncoding::Utf16LE;
  if (key == "utf16be" || key == "bigendianunicode") return TextEncoding::Utf16BE;
  throw std::invalid_argument("Failed to find text encoding '" + std::string(name) +
                              "': known encodings are UTF-8, ASCII, UTF-16LE (Unicode) and UTF-16BE");
}

std::string encodeText(std::string_view utf8, TextEncoding encoding) {
  std::u16string u = utf8ToUtf16(utf8);
  std::string out;
  switch (encoding) {
    case TextEncoding::Utf8:
      return utf16ToUtf8(u);
    case TextEncoding::Ascii:
      forEachCodePoint(u, [&](char32_t cp) { out.push_back(cp < 0x80 ? char(cp) : '?'); });
      return out;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      bool big = encoding == TextEncoding::Utf16BE;
      out.reserve(u.size() * 2);
      for (char16_t c : u) {
        char lo = char(c & 0xFF), hi = char(c >> 8);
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
      return utf16ToUtf8(utf8ToUtf16(bytes));
    case TextEncoding::Ascii: {
      std::string out(bytes);
      for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      return out;
    }
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      bool big = encoding == TextEncoding::Utf16BE;
      std::u16string u;
      u.reserve(bytes.size() / 2 + 1);
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        u.push_back(big ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
      }
      if (bytes.size() % 2) u.push_back(kReplacement);
      return utf16ToUtf8(u);
    }
  }
  return {};
}

// ---- Texts.

std::string MiscUtils::NumToString(int num) {
  if (num < 0 || num > 99999)
    throw std::out_of_range("Failed to convert number '" + std::to_string(num) +
                            "' to a numeral: it must be 0 to 99999");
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
    if (zeros) out += kDigits[0];
    zeros = false;
    out += kDigits[d];
    out += kUnits[digits.size() - 1 - i];
  }
  static const std::string kOneTen = std::string(kDigits[1]) + kUnits[1];
  if (out.starts_with(kOneTen)) out.replace(0, kOneTen.size(), kUnits[1]);
  return out;
}

std::string MiscUtils::GetRandomString(int length) {
  static constexpr std::string_view kChars = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static std::mt19937 random{std::random_device{}()};
  std::string out;
  if (length <= 0) return out;
  std::uniform_int_distribution<size_t> pick(0, kChars.size() - 1);
  out.reserve(length);
  for (int i = 0; i < length; ++i) out.push_back(kChars[pick(random)]);
  return out;
}

int MiscUtils::GetStringLengthByGBK(std::string_view str) {
  if (str.empty()) return 0;
  return static_cast<int>(displayWidth(utf8ToUtf16(str)));
}

std::string MiscUtils::ReduceStringToLength(std::string_view str, int length, std::string_view replaceTxt) {
  std::u16string units = utf8ToUtf16(str);
  if (displayWidth(units) <= length) return std::string(str);
  // Two units stay free for a two-unit ellipsis; replaceTxt itself is not measured.
  while (displayWidth(units) > int64_t(length) - 2) {
    if (units.empty()) {
      LogUtils::Log("Failed to shorten text '" + std::string(str) + "' to width " + std::to_string(length) +
                    ": the text ran out before it was narrow enough");
      return {};
    }
    units.pop_back();
  }
  return utf16ToUtf8(units) + std::string(replaceTxt);
}

// ---- Digests and encodings.

namespace {

std::string digestHex(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(data.data(), data.size(), out, &size, md, nullptr))
    throw std::runtime_error("Failed to compute digest: " + openSslError());
  return toHex(out, size);
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// MD5 of a file; throws std::runtime_error with the system's reason on a read error.
std::string md5OfFile(const std::string& path) {
  FdCloser f{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) throw std::runtime_error("Failed to open file '" + path + "': " + std::strerror(errno));
  posix_fadvise(f.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr))
    throw std::runtime_error("Failed to compute MD5 of '" + path + "': " + openSslError());
  constexpr size_t kChunk = 1 << 20;
  auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunk);
  for (;;) {
    ssize_t n = read(f.fd, buffer.get(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("Failed to read file '" + path + "': " + std::strerror(errno));
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.get(), size_t(n));
  }
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx.get(), out, &size);
  return toHex(out, size);
}

std::string base64(const unsigned char* data, size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(size));
  out.resize(size_t(n));
  return out;
}

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::optional<std::string> MiscUtils::GetMd5Hash(std::string_view str) {
  if (str.empty()) return std::nullopt;
  return digestHex(EVP_md5(), str);
}

std::optional<std::string> MiscUtils::GetSha1Hash(std::string_view str) {
  if (str.empty()) return std::nullopt;
  return digestHex(EVP_sha1(), str);
}

std::optional<std::string> MiscUtils::GetMD5HashFromFile(const std::string& fileName) {
  struct stat st {};
  if (fileName.empty() || stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  try {
    return md5OfFile(fileName);
  } catch (const std::exception& e) {
    LogUtils::LogError(e.what());
    return std::nullopt;
  }
}

std::optional<std::string> MiscUtils::EncodeBase64(std::string_view encoding, std::string_view source) {
  std::string bytes = encodeText(source, textEncodingByName(encoding));
  if (bytes.empty()) return std::nullopt;
  return base64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::optional<std::string> MiscUtils::EncodeBase64(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  return base64(bytes.data(), bytes.size());
}

std::string MiscUtils::DecodeBase64(std::string_view encoding, std::string_view result) {
  TextEncoding enc = textEncodingByName(encoding);
  std::vector<uint8_t> bytes = DecodeBase64ToBytes(result);
  if (bytes.empty()) return std::string(result);
  return decodeText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), enc);
}

std::vector<uint8_t> MiscUtils::DecodeBase64ToBytes(std::string_view result) {
  std::string clean;
  clean.reserve(result.size());
  for (char c : result)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.push_back(c);
  auto fail = [&](const std::string& reason) {
    throw std::invalid_argument("Failed to decode Base64 '" + abbreviated(result) + "': " + reason);
  };
  if (clean.size() % 4 != 0) fail("the length is not a multiple of 4");
  size_t padding = 0;
  while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  for (size_t i = 0; i + padding < clean.size(); ++i)
    if (!isBase64Char(clean[i]))
      fail(clean[i] == '=' ? "padding before the end"
                           : "invalid character '" + std::string(1, clean[i]) + "'");
  std::vector<uint8_t> out(clean.size() / 4 * 3);
  if (clean.empty()) return out;
  int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
  if (n < 0) fail(openSslError());
  out.resize(size_t(n) - padding);
  return out;
}

std::optional<std::string> MiscUtils::AesEncrypt(std::string_view str, std::string_view key) {
  if (str.empty() || key.empty()) return std::nullopt;
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_ecb()
                             : key.size() == 24 ? EVP_aes_192_ecb()
                             : key.size() == 32 ? EVP_aes_256_ecb()
                                                : nullptr;
  if (!cipher)
    throw std::invalid_argument("Failed to encrypt with AES: the key is " + std::to_string(key.size()) +
                                " bytes, it must be 16, 24 or 32");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  std::vector<unsigned char> out(str.size() + 16);
  int n = 0, tail = 0;
  // PKCS#7 padding is OpenSSL's default for block ciphers.
  if (!ctx ||
      !EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          nullptr) ||
      !EVP_EncryptUpdate(ctx.get(), out.data(), &n, reinterpret_cast<const unsigned char*>(str.data()),
                         int(str.size())) ||
      !EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail))
    throw std::runtime_error("Failed to encrypt with AES: " + openSslError());
  return base64(out.data(), size_t(n + tail));
}

std::optional<std::string> MiscUtils::RSAEncrypt(std::string_view content, std::string_view rsaKey) {
  if (content.empty()) return std::nullopt;
  std::vector<uint8_t> modulus;
  try {
    modulus = DecodeBase64ToBytes(rsaKey);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(std::string("Failed to read RSA key: ") + e.what());
  }
  while (!modulus.empty() && modulus.front() == 0) modulus.erase(modulus.begin());
  if (modulus.empty())
    throw std::invalid_argument("Failed to read RSA key '" + abbreviated(rsaKey) + "': no modulus");
  size_t limit = modulus.size() < 11 ? 0 : modulus.size() - 11;
  if (content.size() > limit)
    throw std::invalid_argument("Failed to encrypt with RSA: the content is " +
                                std::to_string(content.size()) + " bytes, the key allows at most " +
                                std::to_string(limit));

  using Bn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
  Bn n(BN_bin2bn(modulus.data(), int(modulus.size()), nullptr), BN_free);
  Bn e(BN_new(), BN_free);
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                        OSSL_PARAM_BLD_free);
  if (!n || !e || !build || !BN_set_word(e.get(), RSA_F4) ||
      !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
    throw std::runtime_error("Failed to read RSA key: " + openSslError());
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                 OSSL_PARAM_free);
  using Ctx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
  Ctx fromData(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* rawKey = nullptr;
  if (!params || !fromData || EVP_PKEY_fromdata_init(fromData.get()) <= 0 ||
      EVP_PKEY_fromdata(fromData.get(), &rawKey, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    throw std::runtime_error("Failed to read RSA key: " + openSslError());
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(rawKey, EVP_PKEY_free);

  Ctx enc(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
  size_t size = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(content.data());
  if (!enc || EVP_PKEY_encrypt_init(enc.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(enc.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_encrypt(enc.get(), nullptr, &size, in, content.size()) <= 0)
    throw std::runtime_error("Failed to encrypt with RSA: " + openSslError());
  std::vector<unsigned char> out(size);
  if (EVP_PKEY_encrypt(enc.get(), out.data(), &size, in, content.size()) <= 0)
    throw std::runtime_error("Failed to encrypt with RSA: " + openSslError());
  return base64(out.data(), size);
}

// ---- Files.

namespace {

// '*' matches any run of characters and '?' one character; "*.*" names every file, as "*" does.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") pattern = "*";
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Writes a whole file, creating its folder; throws std::runtime_error with the system's reason.
void writeWholeFile(const std::string& path, const void* data, size_t size) {
  if (path.empty()) throw std::runtime_error("Failed to write file '': the path is empty");
  fs::path parent = fs::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) throw std::runtime_error("Failed to create folder '" + parent.string() + "': " + ec.message());
  }
  FdCloser f{open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (f.fd < 0) throw std::runtime_error("Failed to write file '" + path + "': " + std::strerror(errno));
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(f.fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("Failed to write file '" + path + "': " + std::strerror(errno));
    p += n;
    size -= size_t(n);
  }
  if (close(std::exchange(f.fd, -1)) != 0)
    throw std::runtime_error("Failed to write file '" + path + "': " + std::strerror(errno));
}

}  // namespace

void MiscUtils::CopyDirectory(const std::string& sourceDirectoryPath, const std::string& targetDirectoryPath,
                              bool isDeleteExist, bool isReplace, std::string_view searchPattern) {
  const std::string& source = sourceDirectoryPath;
  const std::string& target = targetDirectoryPath;
  try {
    if (isReplace && fs::exists(target)) fs::remove_all(target);
    if (!fs::is_directory(source))
      throw std::runtime_error("Failed to copy folder '" + source + "': the folder does not exist");
    // List everything first, so that a target inside the source is not walked while it fills.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(source))
      if (!entry.is_directory() && wildcardMatch(searchPattern, entry.path().filename().string()))
        files.push_back(entry.path().string());
    for (std::string path : files) {
      std::replace(path.begin(), path.end(), '\\', '/');
      if (path.ends_with(".meta") || path.ends_with(".DS_Store")) continue;
      std::string destination = path;
      replaceAll(destination, source, target);
      fs::path folder = fs::path(destination).parent_path();
      if (!folder.empty()) fs::create_directories(folder);
      if (fs::exists(destination)) {
        if (!isDeleteExist) continue;
        fs::remove(destination);
      }
      fs::copy_file(path, destination);
    }
  } catch (const fs::filesystem_error& e) {
    throw std::runtime_error("Failed to copy folder '" + source + "' to '" + target + "': " + e.what());
  }
}

bool MiscUtils::CreateTextFile(const std::string& filePath, std::string_view contents) {
  try {
    writeWholeFile(filePath, contents.data(), contents.size());
    return true;
  } catch (const std::exception& e) {
    LogUtils::LogError(std::string("创建文件失败：") + e.what());
    return false;
  }
}

bool MiscUtils::CreateBytesFile(const std::string& filePath, const std::vector<uint8_t>& bytes) {
  try {
    writeWholeFile(filePath, bytes.data(), bytes.size());
    return true;
  } catch (const std::exception& e) {
    LogUtils::LogError(std::string("创建文件失败：") + e.what());
    return false;
  }
}

// ---- Device and platform.

namespace {
TelephonyReader& telephony() {
  static TelephonyReader reader;
  return reader;
}
}  // namespace

std::string MiscUtils::GetDeviceMacAddress() {
  std::vector<NetworkInterface> list = Device::networkInterfaces();
  const NetworkInterface* chosen = nullptr;
  for (const auto& ni : list)
    if (ni.description == "en0") {
      chosen = &ni;
      break;
    }
  if (!chosen)
    for (const auto& ni : list)
      if (!ni.hardwareAddress.empty()) {
        chosen = &ni;
        break;
      }
  if (!chosen) return {};
  return toHex(chosen->hardwareAddress.data(), chosen->hardwareAddress.size(), "0123456789ABCDEF");
}

std::string MiscUtils::GetDeviceIMEI_IDFA() {
  try {
    const TelephonyReader& read = telephony();
    if (!read) return {};
    std::string ids = read(0).value_or("");
    std::optional<std::string> second = read(1);
    if (second && !second->empty()) ids += "," + *second;
    return ids;
  } catch (...) {
    return {};
  }
}

std::optional<std::string> MiscUtils::GetIP(int addressType) {
  if (addressType != 1 && addressType != 2)
    throw std::invalid_argument("Failed to read IP address of type '" + std::to_string(addressType) +
                                "': the type is 1 (IPv4) or 2 (IPv6)");
  AddressFamily family = addressType == 1 ? AddressFamily::IPv4 : AddressFamily::IPv6;
  if (family == AddressFamily::IPv6 && !Device::supportsIPv6()) return std::nullopt;
  std::string last;
  for (const auto& ni : Device::networkInterfaces())
    for (const auto& address : ni.unicastAddresses)
      if (address.family == family) last = address.text;
  return last;
}

std::string MiscUtils::GetAndroidDeviceType() {
  return Device::deviceModel();
}

std::string MiscUtils::GetCurrentPlatform() {
  return "Android";
}

std::string MiscUtils::GetBuildVersion() {
  return Application::version();
}

bool MiscUtils::IsNetworkConnecting() {
  return Device::internetReachability() != NetworkReachability::NotReachable;
}

float MiscUtils::GetMillionFromByte(int64_t bytes) {
  return static_cast<float>(bytes) * 0x1p-20f;
}

void MiscUtils::SetParticleSystemStartColor(GameObject* go, Color color) {
  auto* particles = go ? go->GetComponent<ParticleSystem>() : nullptr;
  if (!particles)
    throw std::runtime_error("There is no 'ParticleSystem' attached to the \"" +
                             (go ? go->name() : std::string()) +
                             "\" game object, but a script is trying to access it.");
  particles->setStartColor(color);
}

void MiscUtils::setTelephonyReader(TelephonyReader reader) {
  telephony() = std::move(reader);
}

// ---- Delayed calls.

namespace {

Routine delayedCall(std::function<void()> ua, float delayTime, bool realTime) {
  if (delayTime > 0)
    co_await (realTime ? WaitForUtils::WaitForSecondsRealtime(delayTime)
                       : WaitForUtils::WaitForSecond(delayTime));
  if (ua) ua();
}

RoutineHandle startDelayedCall(Behaviour* component, std::function<void()> ua, float delayTime,
                               bool realTime) {
  if (!component || component->isDestroyed())
    throw std::invalid_argument("Failed to start delayed call: the component is missing");
  return component->StartCoroutine(delayedCall(std::move(ua), delayTime, realTime));
}

}  // namespace

RoutineHandle MiscUtils::InvokeForRealTime(Behaviour* component, std::function<void()> ua, float delayTime) {
  return startDelayedCall(component, std::move(ua), delayTime, true);
}

RoutineHandle MiscUtils::InvokeForUnrealTime(Behaviour* component, std::function<void()> ua,
                                             float delayTime) {
  return startDelayedCall(component, std::move(ua), delayTime, false);
}

}  // namespace korva::host
