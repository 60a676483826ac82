#pragma once
// One opened font face for shaping (HarfBuzz) and glyph rendering (FreeType); the engine's text code
// uses it through Font. No FreeType or HarfBuzz header leaks out of here.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korva {

// Style bits of a rendered glyph: synthetic bold and italic when the face has no such style itself.
enum GlyphStyle : uint8_t { kGlyphRegular = 0, kGlyphBold = 1, kGlyphItalic = 2 };

// One glyph of shaped text: its index in the face, the character it belongs to (an index into the
// shaped characters), and its advance and offset in pixels.
struct ShapedGlyph {
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  float xAdvance = 0;
  float xOffset = 0;
  float yOffset = 0;
};

// A glyph's coverage bitmap (rows top first) and where it sits relative to the pen on the baseline.
struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;  // left bearing, and the bitmap's top above the baseline
  std::vector<uint8_t> coverage;
};

class FontFace {
 public:
  // Opens face `index` of a font file held in memory (the bytes are kept); nullptr with `error` if it
  // can't be read.
  static std::unique_ptr<FontFace> open(std::vector<uint8_t> bytes, int index, std::string& error);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // True when the face maps the character to a glyph of its own.
  bool hasChar(uint32_t codepoint) const;
  // The face's own style bits (a bold face needs no synthetic bold).
  uint8_t nativeStyle() const;
  int glyphCount() const;
  // Vertical metrics in pixels at an em size of px: ascender (up), descender (down, negative), line height.
  float ascender(float px) const;
  float descender(float px) const;
  float lineHeight(float px) const;
  // The hhea ascent and descent in font units, and units per em.
  int unitsAscent() const;
  int unitsDescent() const;
  int unitsLineGap() const;
  int unitsPerEm() const;

  // Shapes characters at an em size of px into glyphs, without ligatures, so that characters keep
  // glyphs of their own; `out` is cleared first.
  void shape(std::span<const uint32_t> codepoints, int px, std::vector<ShapedGlyph>& out) const;
  // Renders a glyph at an em size of px with extra style bits; false when the glyph can't be drawn.
  bool render(uint32_t glyph, int px, uint8_t style, GlyphBitmap& out) const;

 private:
  FontFace() = default;
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace korva
