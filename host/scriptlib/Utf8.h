#pragma once
// The host's one UTF-8 / UTF-16 decoder and encoder, and the byte-order-marked encodings files may use.
// Bad input follows one rule everywhere: an invalid UTF-8 sequence becomes one U+FFFD and consumes its
// longest valid prefix (at least one byte); an unpaired UTF-16 surrogate becomes U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace korva::host {

// The code point that stands for undecodable input.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the UTF-8 code point at text[i] (i < text.size()) and advances i past it.
char32_t nextCodePoint(std::string_view text, std::size_t& i);

// Decodes the UTF-16 code point at units[i] (i < units.size()) and advances i past it.
char32_t nextCodePoint(std::u16string_view units, std::size_t& i);

// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t c);

// Returns the bytes as valid UTF-8: each invalid sequence becomes one U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Decodes UTF-8 (invalid sequences as U+FFFD) into UTF-16 code units.
std::u16string utf8ToUtf16(std::string_view text);

// Encodes UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);

// Decodes UTF-16 bytes of one byte order to UTF-8; a trailing odd byte becomes U+FFFD.
std::string utf16BytesToUtf8(std::string_view bytes, bool bigEndian);

// The text with control bytes (below 0x20, and 0x7F) written as \xNN, so that a message or listing shows
// them and a name cannot forge lines or reach a terminal's escape sequences.
std::string escapeControlBytes(std::string_view text);

// Decodes file content: UTF-8 unless it starts with the byte-order mark of UTF-16 or UTF-32 (either order);
// a UTF-8 byte-order mark is dropped.
std::string decodeTextFile(std::string_view bytes);

}  // namespace korva::host
