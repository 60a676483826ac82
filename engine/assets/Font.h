#pragma once
// A font asset: a TrueType or OpenType file, its face for shaping and rendering, its glyph atlas, and
// the fonts to draw characters it lacks from.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace korva {

class FontAtlas;
class FontFace;

// Vertical metrics at a pixel height, in pixels (descent is negative, below the baseline).
struct FontMetrics {
  float ascent = 0;
  float descent = 0;
  float lineGap = 0;
  float lineHeight = 0;  // ascent - descent + lineGap
};

class Font : public Object {
  KORVA_OBJECT(Font, Object)
 public:
  // Takes a font file that validate() accepted.
  explicit Font(std::vector<uint8_t> ttf);
  ~Font() override;

  // Checks that bytes are a TrueType or OpenType font whose tables lie inside the file and that the font
  // engine reads; false with `error` if not.
  static bool validate(std::span<const uint8_t> bytes, std::string& error);

  // The font file.
  const std::vector<uint8_t>& data() const { return m_data; }
  // Vertical metrics scaled so that ascent - descent equals pixelHeight.
  FontMetrics metrics(float pixelHeight) const;
  // Glyph count of the font (0 when the file could not be read).
  int glyphCount() const;
  // True when the font itself has a glyph for the character.
  bool HasCharacter(uint32_t codepoint) const;

  template <class D>
  static void describe(D& d) {
    d.property("glyphCount", getter<&Font::glyphCount>);
  }

  // Fonts searched, in order, for characters this font lacks (before the system's fallback fonts).
  const std::vector<Ref<Font>>& fallbackFonts() const { return m_fallbacks; }
  void setFallbackFonts(std::vector<Ref<Font>> fonts) { m_fallbacks = std::move(fonts); }

  // The face text is shaped and drawn with (nullptr when the file could not be read).
  FontFace* face() const { return m_face.get(); }
  // The atlas every text drawn with this font takes its glyphs from (fallback glyphs included).
  FontAtlas& atlas() const;

  // The font texts use when none is set: the system's default font; nullptr when there is none.
  static Font* defaultFont();
  // The system's fallback faces, in search order: KORVA_FALLBACK_FONTS (a colon-separated list of
  // font files) if set, else the fonts installed for the host (a Chinese font among them).
  static const std::vector<FontFace*>& systemFallbacks();

 private:
  std::vector<uint8_t> m_data;
  std::unique_ptr<FontFace> m_face;
  mutable std::unique_ptr<FontAtlas> m_atlas;  // made on first use
  std::vector<Ref<Font>> m_fallbacks;
};

}  // namespace korva
