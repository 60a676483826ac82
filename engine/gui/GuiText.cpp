/*
 * Lays out tagged text, with the same steps for measuring and for drawing. The markup is split
 * into runs of one font and colour, the runs are cut into pieces placed on lines, and drawing
 * waits until every line's ascent is known. Pieces point at runs and both point into the caller's
 * text, so neither may change before the call ends.
 */
#include "engine/gui/GuiText.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/assets/FontFace.h"
#include "engine/gui/GuiFonts.h"
#include "engine/ui/RichText.h"

namespace korva {

namespace {

struct Run {
  ImFont* font;
  ImU32 color;
  const char* begin;
  const char* end;
};

// Open tags nest: sizes and colours are stacks, so a closing tag brings back the enclosing value,
// while bold and italic only count how many are open.
struct Style {
  std::vector<float> sizes;
  std::vector<Color32> colors;
  int bold = 0, italic = 0;
};

ImU32 packed(Color32 c) {
  return IM_COL32(c.r, c.g, c.b, c.a);
}

// Splits the text into runs of one font and colour; tags the markup does not know stay as text.
void splitRuns(GuiFonts& fonts, std::string_view text, int basePx, Color color, std::vector<Run>& runs) {
  Style st;
  Color32 base = Color32::from(color);
  auto current = [&]() {
    int px = st.sizes.empty() ? basePx : int(std::lround(st.sizes.back()));
    uint8_t style = uint8_t((st.bold ? kGlyphBold : 0) | (st.italic ? kGlyphItalic : 0));
    Color32 c = base;
    if (!st.colors.empty()) {
      c = st.colors.back();
      // The two alphas multiply: a tag colour with alpha 128 under a base alpha of 128 gives 128 *
      // 128 / 255 = 64.
      c.a = uint8_t(c.a * base.a / 255);
    }
    return Run{fonts.font(px, style), packed(c), nullptr, nullptr};
  };
  const char* p = text.data();
  const char* end = p + text.size();
  const char* runStart = p;
  auto flush = [&](const char* upTo) {
    if (upTo > runStart) {
      Run r = current();
      r.begin = runStart;
      r.end = upTo;
      runs.push_back(r);
    }
  };
  while (p < end) {
    if (*p != '<') {
      ++p;
      continue;
    }
    const char* close = std::find(p + 1, end, '>');
    if (close == end) break;
    auto tag = parseMarkupTag(std::string_view(p + 1, size_t(close - p - 1)));
    if (!tag) {
      // Only the '<' is stepped over and it stays in the current run, so in "a<b<i>", once "b<i"
      // is refused, the "<i>" is still found.
      ++p;
      continue;
    }
    flush(p);
    switch (tag->kind) {
      case MarkupTag::Size:
        st.sizes.push_back(tag->size);
        break;
      case MarkupTag::EndSize:
        if (!st.sizes.empty()) st.sizes.pop_back();
        break;
      case MarkupTag::Color:
        st.colors.push_back(tag->color);
        break;
      case MarkupTag::EndColor:
        if (!st.colors.empty()) st.colors.pop_back();
        break;
      case MarkupTag::Bold:
        ++st.bold;
        break;
      case MarkupTag::EndBold:
        st.bold = std::max(0, st.bold - 1);
        break;
      case MarkupTag::Italic:
        ++st.italic;
        break;
      case MarkupTag::EndItalic:
        st.italic = std::max(0, st.italic - 1);
        break;
      case MarkupTag::Quad:
        break;
    }
    p = runStart = close + 1;
  }
  flush(end);
  // Empty text, or tags alone, still gives one empty run, so the layout gets a font and its line a
  // height.
  if (runs.empty()) {
    Run r = current();
    r.begin = r.end = end;
    runs.push_back(r);
  }
}

struct Piece {
  const Run* run;
  const char* begin;
  const char* end;
  float x;
};

struct Line {
  size_t firstPiece = 0;
  float height = 0, ascent = 0, width = 0;
};

}  // namespace

Vector2 layoutRichText(GuiFonts& fonts, std::string_view text, float wrapWidth, int basePx, ImDrawList* drawList,
                       Vector2 origin, Color color) {
  static thread_local std::vector<Run> runs;
  static thread_local std::vector<Piece> pieces;
  static thread_local std::vector<Line> lines;
  runs.clear();
  pieces.clear();
  lines.assign(1, Line{});
  splitRuns(fonts, text, basePx, color, runs);

  float x = 0;
  auto grow = [&](const ImFont* f) {
    Line& l = lines.back();
    l.height = std::max(l.height, f->FontSize);
    l.ascent = std::max(l.ascent, f->Ascent);
  };
  // Closes the line at the current x. The font is counted first, so a line holding nothing but a
  // line feed still has a height.
  auto newLine = [&](const ImFont* f) {
    grow(f);
    lines.back().width = x;
    lines.push_back({pieces.size(), 0, 0, 0});
    x = 0;
  };
  for (const Run& run : runs) {
    ImFont* f = run.font;
    fonts.require(f, std::string_view(run.begin, size_t(run.end - run.begin)));
    grow(f);
    const char* s = run.begin;
    while (s < run.end) {
      if (*s == '\n') {
        newLine(f);
        ++s;
        continue;
      }
      const char* lineEnd = std::find(s, run.end, '\n');
      const char* e = lineEnd;
      float w = 0;
      if (wrapWidth > 0) {
        e = f->CalcWordWrapPositionA(1.0f, s, lineEnd, std::max(1.0f, wrapWidth - x));
        w = f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, s, e).x;
        // With wrapWidth 100, x 70 and a word of 40, 110 exceeds 100.5 and the line breaks. The
        // retry starts at x 0, where this branch cannot be taken, so it does not loop.
        if (x > 0 && (e == s || x + w > wrapWidth + 0.5f)) {
          // The next word does not fit behind what the line holds: it starts the next line.
          newLine(f);
          continue;
        }
        // At least one character is taken at a line start, so the loop moves on even when the
        // width is too narrow for it.
        if (e == s) {
          unsigned int cp = 0;
          e = s + std::max(1, ImTextCharFromUtf8(&cp, s, lineEnd));
        }
      }
      w = f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, s, e).x;
      pieces.push_back({&run, s, e, x});
      grow(f);
      x += w;
      s = e;
      if (s < lineEnd) {
        newLine(f);
        // Blanks at a wrap are dropped, as at a line's end.
        while (s < lineEnd && (*s == ' ' || *s == '\t')) ++s;
      }
    }
  }
  lines.back().width = x;

  Vector2 size;
  for (const Line& l : lines) {
    size.x = std::max(size.x, l.width);
    size.y += l.height;
  }
  if (!drawList) return size;
  float top = origin.y;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t last = i + 1 < lines.size() ? lines[i + 1].firstPiece : pieces.size();
    for (size_t k = lines[i].firstPiece; k < last; ++k) {
      const Piece& p = pieces[k];
      const ImFont* f = p.run->font;
      // Lowers smaller fonts to the shared baseline: with a line ascent of 24, a font of ascent 12
      // starts 12 pixels further down.
      ImVec2 at(origin.x + p.x, top + lines[i].ascent - f->Ascent);
      drawList->AddText(f, f->FontSize, at, p.run->color, p.begin, p.end);
    }
    top += lines[i].height;
  }
  return size;
}

}  // namespace korva
