#pragma once
// Rich-text markup: <b>, <i>, <size=N>, <color=#RRGGBB[AA] or name>, each closed by its end tag, and
// <quad name=X size=N width=W /> (a space of N x N*W for an inline image, N% of the font size allowed).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace korva {

// A colour by name ("red") or as #RRGGBB / #RRGGBBAA; nothing when it is neither.
std::optional<Color32> parseMarkupColor(std::string_view value);

// What one recognised tag does.
struct MarkupTag {
  enum Kind { Bold, EndBold, Italic, EndItalic, Size, EndSize, Color, EndColor, Quad } kind;
  float size = 0;   // Size: the em size; Quad: the height (negative: a share of the font size)
  float width = 1;  // Quad: width over height
  Color32 color;
};

// Reads the tag text between '<' and '>' (for example "size=20"); nothing when it is no tag.
std::optional<MarkupTag> parseMarkupTag(std::string_view inner);

}  // namespace korva
