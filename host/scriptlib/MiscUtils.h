#pragma once
// General functions for scripts: time stamps, numerals, texts, digests, Base64, AES and RSA, folders,
// device data and delayed calls.
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace korva {
class GameObject;
class Behaviour;
}  // namespace korva

namespace korva::host {

// A calendar date-time without zone (a local wall-clock value), in 100-ns ticks from 1970-01-01 00:00:00.
// The range is 0001-01-01 00:00:00 to 9999-12-31 23:59:59.9999999.
struct DateTime {
  static constexpr int64_t kTicksPerMillisecond = 10'000;
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
  static constexpr int64_t kMinTicks = -719'162 * kTicksPerDay;
  static constexpr int64_t kMaxTicks = 2'932'897 * kTicksPerDay - 1;

  int64_t ticks = 0;

  // The date-time of these ticks; throws std::out_of_range outside the range.
  static DateTime fromTicks(int64_t ticks);
  // The date-time of a calendar date and clock time; throws std::out_of_range for an invalid one.
  static DateTime fromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int millisecond = 0);
  // The current local date-time (with the zone's offset of this moment, daylight saving included).
  static DateTime now();

  // Calendar fields: year 1..9999, month 1..12, day 1..31, hour 0..23, minute, second, millisecond.
  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;
  int millisecond() const;
  // "yyyy-MM-dd HH:mm:ss".
  std::string toString() const;

  auto operator<=>(const DateTime&) const = default;
};

// Text encodings that Base64 texts can be read and written in; scripts name them.
enum class TextEncoding { Utf8, Ascii, Utf16LE, Utf16BE };

// Reads an encoding name, ignoring case: "UTF-8"/"UTF8", "ASCII"/"US-ASCII", "UTF-16"/"UTF-16LE"/"Unicode",
// "UTF-16BE"/"BigEndianUnicode". Throws std::invalid_argument for any other name.
TextEncoding textEncodingByName(std::string_view name);
// The bytes of a UTF-8 text in an encoding (ASCII writes "?" for other characters).
std::string encodeText(std::string_view utf8, TextEncoding encoding);
// The UTF-8 text of bytes in an encoding (undecodable bytes become U+FFFD, or "?" in ASCII).
std::string decodeText(std::string_view bytes, TextEncoding encoding);

// Reads a telephony identifier of a SIM slot: nullopt when the slot has none; throws on any failure
// (no permission, no telephony service).
using TelephonyReader = std::function<std::optional<std::string>(int slot)>;

// Texts are UTF-8 byte strings; a missing (nil) text reads as the empty text.
class MiscUtils {
 public:
  // The local date-time of a Unix time stamp in milliseconds (offset of the zone on 1970-01-01).
  static DateTime TimestampInMillisecondsToDateTime(int64_t timestamp);
  // The local date-time of a Unix time stamp in seconds (offset of the zone on 1970-01-01).
  static DateTime TimestampInSecondsToDateTime(int64_t timestamp);
  // The Unix time stamp in milliseconds of a local date-time, rounded half to even.
  static int64_t DateTimeToTimestampInMilliseconds(DateTime value);
  // The Unix time stamp in seconds of a local date-time, rounded half to even.
  static int64_t DateTimeToTimestampInSeconds(DateTime value);
  // Seconds from the epoch to the current local wall-clock time, as decimal text (no zone correction).
  static std::string GetTimeStamp();
  // The local zone's standard offset from UTC on 1970-01-01, in seconds.
  static int64_t epochZoneOffsetSeconds();

  // The Chinese numeral of 0..99999 (0 gives the empty text); throws std::out_of_range otherwise.
  static std::string NumToString(int num);
  // A text of `length` characters drawn from digits and ASCII letters (not for secrets).
  static std::string GetRandomString(int length);
  // The display width of a text: ASCII characters count 1, Chinese characters 2.
  static int GetStringLengthByGBK(std::string_view str);
  // Shortens a text wider than `length` so that it fits with `replaceTxt` appended.
  static std::string ReduceStringToLength(std::string_view str, int length,
                                          std::string_view replaceTxt = "...");

  // Lower-case hex MD5 of the text's bytes; nullopt for the empty text.
  static std::optional<std::string> GetMd5Hash(std::string_view str);
  // Lower-case hex SHA-1 of the text's bytes; nullopt for the empty text.
  static std::optional<std::string> GetSha1Hash(std::string_view str);
  // Lower-case hex MD5 of a file's content; nullopt for an empty path, a missing file or a read error.
  static std::optional<std::string> GetMD5HashFromFile(const std::string& fileName);
  // Base64 of the text's bytes in the named encoding; nullopt when there are no bytes.
  static std::optional<std::string> EncodeBase64(std::string_view encoding, std::string_view source);
  // Base64 of bytes; nullopt for no bytes.
  static std::optional<std::string> EncodeBase64(const std::vector<uint8_t>& bytes);
  // Decodes Base64 and reads the bytes in the named encoding; no bytes give `result` itself.
  static std::string DecodeBase64(std::string_view encoding, std::string_view result);
  // Decodes Base64 (white space is skipped); throws std::invalid_argument for malformed input.
  static std::vector<uint8_t> DecodeBase64ToBytes(std::string_view result);
  // Base64 of AES-ECB with PKCS#7 padding; the key is 16, 24 or 32 bytes. nullopt for an empty text or key.
  static std::optional<std::string> AesEncrypt(std::string_view str, std::string_view key);
  // Base64 of RSA PKCS#1 v1.5 encryption under the Base64 modulus `rsaKey`, exponent 65537.
  // nullopt for empty content.
  static std::optional<std::string> RSAEncrypt(std::string_view content, std::string_view rsaKey);

  // Copies the matching files below a folder into another folder; throws std::runtime_error on file errors.
  static void CopyDirectory(const std::string& sourceDirectoryPath, const std::string& targetDirectoryPath,
                            bool isDeleteExist, bool isReplace = false,
                            std::string_view searchPattern = "*.*");
  // Writes a UTF-8 text file, creating its folder; logs the error and gives false on failure.
  static bool CreateTextFile(const std::string& filePath, std::string_view contents);
  // Writes a file of bytes, creating its folder; logs the error and gives false on failure.
  static bool CreateBytesFile(const std::string& filePath, const std::vector<uint8_t>& bytes);

  // The hardware address of "en0", else of the first interface that has one; twelve upper-case hex digits.
  static std::string GetDeviceMacAddress();
  // The telephony identifiers of slots 0 and 1, joined by ","; the empty text on any failure.
  static std::string GetDeviceIMEI_IDFA();
  // The last unicast address of a family (1 IPv4, 2 IPv6); nullopt for 2 without IPv6 support.
  static std::optional<std::string> GetIP(int addressType);
  // The device model name.
  static std::string GetAndroidDeviceType();
  // The platform the host presents to scripts: "Android".
  static std::string GetCurrentPlatform();
  // The application's version text.
  static std::string GetBuildVersion();
  // True when the internet is reachable by mobile data or local network.
  static bool IsNetworkConnecting();
  // Bytes as mebibytes.
  static float GetMillionFromByte(int64_t bytes);
  // Sets the start colour of the particle system on the object; throws when it has none.
  static void SetParticleSystemStartColor(GameObject* go, Color color);

  // Calls `ua` once after `delayTime` real seconds (at once when not positive), on a routine of `component`.
  static RoutineHandle InvokeForRealTime(Behaviour* component, std::function<void()> ua, float delayTime);
  // Calls `ua` once after `delayTime` game seconds (at once when not positive), on a routine of `component`.
  static RoutineHandle InvokeForUnrealTime(Behaviour* component, std::function<void()> ua, float delayTime);

  // Installs the reader of telephony identifiers (the Android bridge); an empty one means no telephony.
  static void setTelephonyReader(TelephonyReader reader);
};

}  // namespace korva::host
