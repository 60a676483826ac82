/*
 * Wraps PCRE2 for two markup patterns and supplies the text checks and counts their callers need.
 * Text goes through validUtf8 before find, because find tells PCRE2 to skip its own check. Matches
 * come back as byte offsets, which utf16Units turns into layout units.
 */
#include "host/ui/graphics/MarkupPattern.h"

// Must come before the include, since pcre2.h uses it to map the generic names to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

#include "host/scriptlib/Utf8.h"

namespace korva::host {

MarkupPattern::MarkupPattern(const char* source) {
  int error = 0;
  PCRE2_SIZE at = 0;
  m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED,
                         PCRE2_DOTALL | PCRE2_UTF, &error, &at, nullptr);
  if (!m_code) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error, text, sizeof text);
    throw std::logic_error("Failed to compile the pattern '" + std::string(source) +
                           "': " + reinterpret_cast<const char*>(text));
  }
  // Where the library has no JIT the interpreter matches instead.
  pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
  m_match = pcre2_match_data_create_from_pattern(m_code, nullptr);
}

MarkupPattern::~MarkupPattern() {
  pcre2_match_data_free(m_match);
  pcre2_code_free(m_code);
}

// Although const, this writes the pattern's shared m_match, so two threads must not search one
// pattern at once. The groups are views into the subject, which must outlive the match.
bool MarkupPattern::find(std::string_view subject, std::size_t from, MarkupMatch& match) const {
  if (from > subject.size()) return false;
  // The callers hand over checked UTF-8, so PCRE2 need not check it again on every search.
  int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                       PCRE2_NO_UTF_CHECK, m_match, nullptr);
  // A positive result is the highest matched group number plus one; no match and errors are
  // negative and both end as false.
  if (rc <= 0) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m_match);
  match.begin = ov[0];
  match.end = ov[1];
  for (std::size_t g = 0; g < match.group.size(); ++g) {
    bool set = int(g) < rc && ov[2 * g] != PCRE2_UNSET;
    match.group[g] = set ? subject.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]) : std::string_view();
  }
  return true;
}

const MarkupPattern& imagePattern() {
  static const MarkupPattern p(R"(<quad name=(.+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?) />)");
  return p;
}

const MarkupPattern& hrefPattern() {
  static const MarkupPattern p(R"(<a href=([^>\n\s]+)>(.*?)(</a>))");
  return p;
}

int utf16Units(std::string_view text) {
  // Every byte that starts a character is one unit; four-byte characters (beyond U+FFFF) are two.
  int units = 0;
  // For example, one ASCII letter, one two-byte letter and one four-byte character give 1 + 1 + 2
  // = 4 units from 7 bytes.
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    units += (b & 0xC0) != 0x80;
    units += b >= 0xF0;
  }
  return units;
}

std::string_view validUtf8(std::string_view text, std::string& scratch) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t at = i;
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    // A genuine U+FFFD decodes to the same value as a broken sequence, so its three bytes are
    // compared to tell them apart.
    if (nextCodePoint(text, i) == kReplacementCharacter && text.substr(at, i - at) != "\xEF\xBF\xBD") {
      scratch = sanitizeUtf8(text);
      return scratch;
    }
  }
  return text;
}

}  // namespace korva::host
