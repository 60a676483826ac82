/*
 * Tests for the file scheme in any letter case, then strips it and decodes the escapes that
 * follow; text without the scheme comes back unchanged, escapes included.
 */
#include "engine/net/FileUrl.h"

namespace korva {

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool isFileUrl(std::string_view a) {
  static constexpr std::string_view kPrefix = "file://";
  if (a.size() < kPrefix.size()) return false;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

std::string fileUrlToPath(std::string_view a) {
  if (!isFileUrl(a)) return std::string(a);
  std::string_view rest = a.substr(7);
  // "localhost/" has ten characters and nine are dropped, so the path keeps its leading slash.
  if (rest.starts_with("localhost/")) rest.remove_prefix(9);
  std::string out;
  out.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    // Only a well-formed escape is decoded; a lone "%" stays, since hand-made addresses carry raw paths.
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
      // "%4a" gives 4 * 16 + 10 = 74, the letter "J".
      out.push_back(char(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2])));
      i += 2;
    } else {
      out.push_back(rest[i]);
    }
  }
  return out;
}

}  // namespace korva
