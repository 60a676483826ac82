#pragma once
// Text layout: rich-text markup, shaping with fallback fonts, wrapping, alignment, truncation and best
// fit, into one quad (four vertices) per UTF-16 code unit of the string, in string order.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/VertexHelper.h"

namespace korva {

class Font;

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8
};
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
  Font* font = nullptr;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  bool richText = true;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  Color color = Color::white();
  Vector2 generationExtents;  // the rect's size
  Vector2 pivot{0.5f, 0.5f};  // the rect's pivot: the vertices are relative to it
  float scaleFactor = 1;      // glyphs render at fontSize x scaleFactor pixels for a sharp result
  bool operator==(const TextGenerationSettings&) const = default;
};

// Per UTF-16 code unit of the drawn string: where its pen starts (top-left of the line) and its advance.
struct UICharInfo {
  Vector2 cursorPos;
  float charWidth = 0;
};

// Per line: its first code unit, height and top.
struct UILineInfo {
  int startCharIdx = 0;
  float height = 0;
  float topY = 0;
};

class TextGenerator {
 public:
  // Lays the text out for the settings; a call with the same text and settings as the last one (and an
  // atlas that did not change) reuses the result. False when there is no font to lay out with.
  bool Populate(const std::string& text, const TextGenerationSettings& settings);
  // The vertices of the last layout: four per UTF-16 code unit of the drawn part, in string order,
  // each quad top-left, top-right, bottom-right, bottom-left.
  const std::vector<StreamVertex>& verts() const { return m_verts; }
  const std::vector<UICharInfo>& characters() const { return m_chars; }
  const std::vector<UILineInfo>& lines() const { return m_lines; }
  // UTF-16 code units drawn (fewer than the string's when lines were truncated).
  int characterCountVisible() const { return int(m_verts.size() / 4); }
  int lineCount() const { return int(m_lines.size()); }
  // The font size a best-fit layout chose (the font size otherwise).
  int fontSizeUsedForBestFit() const { return m_usedSize; }
  // Width and height of the laid-out text (lines as laid out, before alignment).
  Vector2 textSize() const { return m_size; }
  // Counts layouts that were really done (not served from the cache).
  uint64_t layoutCount() const { return m_layouts; }
  // The width the text needs on one line per paragraph / the height it needs at the settings' width.
  float GetPreferredWidth(const std::string& text, TextGenerationSettings settings);
  float GetPreferredHeight(const std::string& text, TextGenerationSettings settings);
  // Forgets the cached layout.
  void Invalidate() { m_valid = false; }

 private:
  std::string m_text;
  TextGenerationSettings m_settings;
  uint64_t m_atlasGeneration = 0;
  bool m_valid = false;
  std::vector<StreamVertex> m_verts;
  std::vector<UICharInfo> m_chars;
  std::vector<UILineInfo> m_lines;
  std::vector<std::pair<bool, Color32>> m_unitTints;  // per code unit: coloured by a tag, and its colour
  Vector2 m_size;
  int m_usedSize = 0;
  uint64_t m_layouts = 0;
  bool m_warnedSize = false;  // said once that the text asks for more than glyphs render at
};

}  // namespace korva
