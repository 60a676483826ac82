#pragma once
// Rich-text labels for the GUI: <size=N>, <color=...>, <b> and <i> runs laid out in lines, wrapped at a
// width, on a common baseline per line; measured and drawn by the same code.
#include <string_view>

#include "engine/core/Math.h"

struct ImDrawList;

namespace korva {

class GuiFonts;

// Lays out `text` wrapped at `wrapWidth` (0: lines break only at line feeds) with the GUI font of
// `basePx` for untagged text; when `drawList` is given, draws it with its top-left corner at `origin` in
// `color` (tags' colours take its alpha). Returns the size it takes.
Vector2 layoutRichText(GuiFonts& fonts, std::string_view text, float wrapWidth, int basePx, ImDrawList* drawList,
                       Vector2 origin, Color color);

}  // namespace korva
