#pragma once
// The inline markup patterns of linked text, compiled once for the process with PCRE2 (the dot matches a
// line break too), and the byte-to-UTF-16 counting their offsets need: the text layout counts UTF-16
// units, PCRE2 reports bytes of UTF-8.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace korva::host {

// One match: its byte range in the subject and its groups (empty views for groups that took no part).
struct MarkupMatch {
  std::size_t begin = 0, end = 0;
  std::array<std::string_view, 4> group;
};

class MarkupPattern {
 public:
  explicit MarkupPattern(const char* source);
  ~MarkupPattern();
  MarkupPattern(const MarkupPattern&) = delete;
  MarkupPattern& operator=(const MarkupPattern&) = delete;

  // Finds the first match at or after byte `from` of valid UTF-8 text; false when there is none.
  bool find(std::string_view subject, std::size_t from, MarkupMatch& match) const;

 private:
  pcre2_real_code_8* m_code = nullptr;
  pcre2_real_match_data_8* m_match = nullptr;
};

// "<quad name=(.+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?) />": sprite name, size, width.
const MarkupPattern& imagePattern();
// "<a href=([^>\n\s]+)>(.*?)(</a>)": the link's name, its text.
const MarkupPattern& hrefPattern();

// The UTF-16 code units of valid UTF-8 text.
int utf16Units(std::string_view validUtf8);
// The text as valid UTF-8: itself when it is, else with each invalid sequence as U+FFFD (`scratch` holds
// the repaired copy).
std::string_view validUtf8(std::string_view text, std::string& scratch);

}  // namespace korva::host
