/*
 * Builds message texts in one left-to-right pass, so a "%s" inside an inserted value stays as it
 * is and surplus arguments are dropped.
 */
#include "host/Messages.h"

namespace korva::host::msg {

std::string format(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 32 * args.size());
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace korva::host::msg
