#pragma once
// Conversions between UTF-8, UTF-16 and the byte-order-marked encodings files may use.
#include <string>
#include <string_view>

namespace korva::host {

// Returns the bytes as valid UTF-8: each invalid sequence becomes one U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Decodes UTF-8 (invalid sequences as U+FFFD) into UTF-16 code units.
std::u16string utf8ToUtf16(std::string_view text);

// Encodes UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);

// Decodes file content: UTF-8 unless it starts with the byte-order mark of UTF-16 or UTF-32 (either order);
// a UTF-8 byte-order mark is dropped.
std::string decodeTextFile(std::string_view bytes);

}  // namespace korva::host
