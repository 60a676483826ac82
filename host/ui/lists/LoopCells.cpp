/*
 * Reads item indices back from cell names: cellIndexOf hands the name to parseDecimal and throws
 * when that refuses it.
 */
#include "host/ui/lists/LoopCells.h"

#include <charconv>
#include <stdexcept>

#include "host/Messages.h"

namespace korva::host {

bool parseDecimal(std::string_view text, int& value) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // from_chars accepts a minus but no plus, so the plus is dropped here; "+-5" is refused, not
  // read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12a" yields 12 but stops early, so the end must match too.
  return ec == std::errc() && end == text.data() + text.size();
}

int cellIndexOf(const GameObject& cell) {
  int index = 0;
  if (!parseDecimal(cell.name(), index))
    throw std::invalid_argument(msg::format(msg::kCellName, {cell.name()}));
  return index;
}

}  // namespace korva::host
