#include "host/scriptlib/Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "host/scriptlib/MiscUtils.h"

namespace korva::host {
namespace {

const std::string kBad = "\xEF\xBF\xBD";

// Every reader of UTF-8 in the host decodes bad bytes by the same rule: an invalid sequence gives one
// U+FFFD for its longest valid prefix, so a cut-off character is one replacement, a stray byte another.
TEST(Utf8Test, EveryReaderReplacesBadBytesByTheSameRule) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"valid text passes", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"a cut-off three-byte character", "a\xE4\xB8", "a" + kBad},
      {"a cut-off four-byte character before text", "\xF0\x9F\x98z", kBad + "z"},
      {"a stray continuation byte", "\x80z", kBad + "z"},
      {"an overlong form, byte by byte", "\xC0\x80", kBad + kBad},
      {"an encoded surrogate, byte by byte", "\xED\xA0\x80", kBad + kBad + kBad},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitizeUtf8(c.bytes), c.text) << c.name;
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(c.bytes)), c.text) << c.name;
    EXPECT_EQ(decodeText(c.bytes, TextEncoding::Utf8), c.text) << c.name;
    EXPECT_EQ(encodeText(c.bytes, TextEncoding::Utf8), c.text) << c.name;
  }
}

TEST(Utf8Test, Utf16BytesDecodeInBothOrdersWithLoneSurrogatesAndOddBytesReplaced) {
  using namespace std::string_literals;
  EXPECT_EQ(utf16BytesToUtf8("A\0\x2D\x4E"s, false), "A\xE4\xB8\xAD");
  EXPECT_EQ(utf16BytesToUtf8("\0A\x4E\x2D"s, true), "A\xE4\xB8\xAD");
  EXPECT_EQ(utf16BytesToUtf8("\x3D\xD8\x00\xDE"s, false), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16BytesToUtf8("\x3D\xD8"
                             "A\0"s,
                             false),
            kBad + "A");
  EXPECT_EQ(utf16BytesToUtf8("A\0B"s, false), "A" + kBad);
}

}  // namespace
}  // namespace korva::host
