#pragma once
// Small text helpers shared by the asset code.
#include <string>
#include <string_view>

namespace korva::host {

// Appends s in ASCII lowercase (asset paths and bundle names are ASCII by convention; other bytes pass
// unchanged).
inline void appendLower(std::string& out, std::string_view s) {
  size_t from = out.size();
  out += s;
  for (size_t i = from; i < out.size(); ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
}

// s in ASCII lowercase.
inline std::string toLower(std::string_view s) {
  std::string out;
  appendLower(out, s);
  return out;
}

inline bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace korva::host
