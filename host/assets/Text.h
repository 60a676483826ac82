#pragma once
// Small text helpers shared by the asset code.
#include <string>
#include <string_view>

namespace korva::host {

// ASCII lowercase (asset paths and bundle names are ASCII by convention; other bytes pass unchanged).
inline std::string toLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

inline bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace korva::host
