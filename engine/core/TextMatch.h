#pragma once
// The closest of a set of words to a mistyped one, for messages that suggest what was meant.
#include <algorithm>
#include <string>
#include <string_view>

namespace korva {

// The edit distance of two words: insertions, deletions and substitutions of one character each.
size_t editDistance(std::string_view a, std::string_view b);

// Keeps the closest candidate seen so far; a candidate counts only when it is close enough to be a typo
// (within about a third of the word's length, at least minDistance).
class ClosestMatch {
 public:
  explicit ClosestMatch(std::string_view word, size_t minDistance = 2, size_t divisor = 3)
      : m_word(word), m_best(std::max(minDistance, word.size() / divisor) + 1) {}
  void offer(std::string_view candidate) {
    size_t d = editDistance(m_word, candidate);
    if (d < m_best) {
      m_best = d;
      m_match = candidate;
    }
  }
  // The closest candidate, or empty when none was close.
  const std::string& match() const { return m_match; }

 private:
  std::string_view m_word;
  size_t m_best;
  std::string m_match;
};

}  // namespace korva
