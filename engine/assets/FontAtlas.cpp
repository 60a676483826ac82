/*
 * Packs rendered glyphs into one texture that doubles in size as it fills and starts over once it
 * is full at its largest size. A lookup tries the cache first, by face, glyph, size and style; a
 * miss renders the glyph, finds room for it on a shelf, writes its pixels and caches the position.
 * Pixel writes only mark the atlas as changed, so apply() has to run before they are drawn. A new
 * generation number tells holders of older positions to lay out again.
 */
#include "engine/assets/FontAtlas.h"

#include <algorithm>

#include "engine/assets/FontFace.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/ObjectStore.h"

namespace korva {

FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

Texture2D* FontAtlas::texture() {
  if (!m_texture) {
    // The texture was never made, or went with an engine reset: glyphs start over.
    if (!m_glyphs.empty()) reset();
    auto* t = ObjectStore::create<Texture2D>(m_width, m_height);
    t->setName("Font Texture");
    t->wrapMode = TextureWrapMode::Clamp;
    std::vector<Color32> clear(size_t(m_width) * size_t(m_height), Color32{255, 255, 255, 0});
    t->SetPixels32(clear);
    t->Apply();
    m_texture = t;
  }
  return m_texture.get();
}

void FontAtlas::apply() {
  if (m_changed && m_texture) m_texture->Apply();
  m_changed = false;
}

// Clearing the map also ends every AtlasGlyph reference handed out before, so a caller can't hold
// one across a later lookup that may land here.
void FontAtlas::reset() {
  m_glyphs.clear();
  m_shelfX = m_shelfY = 1;
  m_shelfHeight = 0;
  ++m_generation;
  if (m_texture) {
    std::vector<Color32> clear(size_t(m_width) * size_t(m_height), Color32{255, 255, 255, 0});
    m_texture->SetPixels32(clear);
    m_changed = true;
  }
}

// Shelves from the bottom row up; one pixel of space around every glyph so that filtering never
// bleeds a neighbour in.
bool FontAtlas::place(int w, int h, int& x, int& y) {
  // The 2 is the margin on both sides: in a 256 pixel wide atlas the widest glyph that fits is
  // 254.
  if (w + 2 > m_width || h + 2 > m_height) return false;
  // A move to a new shelf stands even when the height check below then fails; the retry after
  // grow() goes on from that shelf.
  if (m_shelfX + w + 1 > m_width) {
    m_shelfY += m_shelfHeight + 1;
    m_shelfX = 1;
    m_shelfHeight = 0;
  }
  if (m_shelfY + h + 1 > m_height) return false;
  x = m_shelfX;
  y = m_shelfY;
  m_shelfX += w + 1;
  m_shelfHeight = std::max(m_shelfHeight, h);
  return true;
}

void FontAtlas::grow() {
  Texture2D* t = texture();
  int oldW = m_width, oldH = m_height;
  auto old = t->GetPixels32();
  // Height goes first, then width: 256x256, 256x512, 512x512, and so on up to kMaxSize on both
  // sides, where callers stop growing.
  if (m_height <= m_width)
    m_height *= 2;
  else
    m_width *= 2;
  t->Resize(m_width, m_height);
  std::vector<Color32> px(size_t(m_width) * size_t(m_height), Color32{255, 255, 255, 0});
  // Every pixel keeps its x and y, so cached glyphs stay valid; only normalised coordinates move
  // (x = 128 goes from 0.5 to 0.25 when the width doubles from 256).
  for (int y = 0; y < oldH; ++y)
    std::copy_n(old.begin() + ptrdiff_t(y) * oldW, oldW, px.begin() + ptrdiff_t(y) * m_width);
  t->SetPixels32(px);
  m_changed = true;
  ++m_generation;
}

const AtlasGlyph& FontAtlas::solid() {
  // The null face keeps this key apart from those of glyph(), which hold a real face's address.
  Key key{nullptr, 0, 0, 0};
  if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return it->second;
  Texture2D* t = texture();
  int x = 0, y = 0;
  while (!place(3, 3, x, y)) {
    if (m_width >= kMaxSize && m_height >= kMaxSize) reset();
    else grow();
    t = texture();
  }
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) t->SetPixel(x + col, y + row, Color{1, 1, 1, 1});
  m_changed = true;
  return m_glyphs[key] = AtlasGlyph{x, y, 3, 3, 0, 0, true};
}

const AtlasGlyph& FontAtlas::glyph(FontFace& face, uint32_t g, int px, uint8_t style) {
  Key key{&face, g, uint16_t(std::clamp(px, 0, 65535)), style};
  if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return it->second;
  Texture2D* t = texture();
  AtlasGlyph out;
  GlyphBitmap bm;
  if (face.render(g, px, style, bm) && bm.width > 0 && bm.height > 0) {
    int x = 0, y = 0;
    while (!place(bm.width, bm.height, x, y)) {
      if (m_width >= kMaxSize && m_height >= kMaxSize) {
        // Full at the largest size: start over; texts laid out before see the new generation.
        reset();
        if (!place(bm.width, bm.height, x, y)) return m_glyphs[key] = out;
        break;
      }
      grow();
      t = texture();
    }
    for (int row = 0; row < bm.height; ++row)
      for (int col = 0; col < bm.width; ++col) {
        // Bitmap rows run top first; atlas rows bottom first.
        uint8_t a = bm.coverage[size_t(row * bm.width + col)];
        t->SetPixel(x + col, y + bm.height - 1 - row, Color{1, 1, 1, a / 255.f});
      }
    out = {x, y, bm.width, bm.height, bm.left, bm.top, true};
    m_changed = true;
  }
  // Glyphs without pixels are cached too, with drawn false, so they aren't rendered again at each
  // lookup.
  return m_glyphs[key] = out;
}

}  // namespace korva
