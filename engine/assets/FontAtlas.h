#pragma once
// The glyph atlas of a font: glyphs rendered on first use into one texture, for every size and style a
// text asks for and for the fallback faces' glyphs too, so a text draws from one texture.
#include <cstdint>
#include <unordered_map>

#include "engine/core/Object.h"

namespace korva {

class FontFace;
class Texture2D;

// Where a glyph lies in the atlas (pixels, row 0 at the bottom) and how it sits on the pen.
struct AtlasGlyph {
  int x = 0, y = 0, width = 0, height = 0;
  int left = 0, top = 0;  // bearing: left of the pen, top above the baseline
  bool drawn = false;     // false for glyphs with no pixels (spaces) or that failed to render
};

class FontAtlas {
 public:
  FontAtlas();
  ~FontAtlas();

  // The glyph of a face at an em size and style, rendered into the atlas on first use.
  const AtlasGlyph& glyph(FontFace& face, uint32_t glyph, int px, uint8_t style);
  // A 3x3 block of opaque white, placed on first use (again after the atlas started over): its middle
  // pixel lets untextured shapes draw from the atlas's texture in the same draw as text.
  const AtlasGlyph& solid();
  // The atlas texture (white, coverage in alpha); made on first use.
  Texture2D* texture();
  int width() const { return m_width; }
  int height() const { return m_height; }
  // Changes whenever earlier glyph positions became invalid in normalised texture coordinates (the
  // texture grew, or was cleared when full): texts laid out before must be laid out again.
  uint64_t generation() const { return m_generation; }
  // Publishes pixels rendered since the last call to whoever draws the texture.
  void apply();

  static constexpr int kMaxSize = 4096;
  // The largest em size (pixels) glyphs render at: a full atlas holds a dozen glyphs of it. Larger sizes
  // would take gigabytes for one glyph (30,000 pixels: 1.45 GB), so texts asking for more draw at this.
  static constexpr int kMaxGlyphSize = kMaxSize / 4;

 private:
  struct Key {
    const FontFace* face;
    uint32_t glyph;
    uint16_t px;
    uint8_t style;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.face) ^ (size_t(k.glyph) * 0x9E3779B1u) ^ (size_t(k.px) << 40) ^
             (size_t(k.style) << 56);
    }
  };
  bool place(int w, int h, int& x, int& y);
  void grow();
  void reset();

  std::unordered_map<Key, AtlasGlyph, KeyHash> m_glyphs;
  Ref<Texture2D> m_texture;
  int m_width = 256, m_height = 256;
  int m_shelfX = 1, m_shelfY = 1, m_shelfHeight = 0;
  uint64_t m_generation = 1;
  bool m_changed = false;
};

}  // namespace korva
