/*
 * Opens a font held in memory with both FreeType and HarfBuzz, then uses HarfBuzz to turn
 * characters into positioned glyphs and FreeType to turn a glyph into a coverage bitmap. open() is
 * the one way to get a face, and it returns one only after its checks pass, so the other methods
 * use the handles without testing them. shape() and render() are const but change state kept in
 * Impl (the buffer, the current size, the glyph slot), so two threads must not use one face at the
 * same time.
 */
#include "engine/assets/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <cmath>

namespace korva {

struct FontFace::Impl {
  // FreeType and HarfBuzz read from this memory without copying it, so it must not change or be
  // reallocated once the face is open.
  std::vector<uint8_t> bytes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;
  mutable hb_buffer_t* buffer = nullptr;
  // The size FreeType was last set to; -1 matches no real size, so the first render() sets it.
  mutable int sizedPx = -1;
  int ascent = 0, descent = 0, lineGap = 0;
  bool setSize(int px) const {
    if (px == sizedPx) return true;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(px)) != 0) return false;
    sizedPx = px;
    return true;
  }
  // Users go before what they use: font, face and blob, then the FreeType face before its library.
  // The bytes are a member and so outlive this body. The null tests let open() give up halfway.
  ~Impl() {
    if (buffer) hb_buffer_destroy(buffer);
    if (hbFont) hb_font_destroy(hbFont);
    if (hbFace) hb_face_destroy(hbFace);
    if (blob) hb_blob_destroy(blob);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::unique_ptr<FontFace> FontFace::open(std::vector<uint8_t> bytes, int index, std::string& error) {
  std::unique_ptr<FontFace> f(new FontFace);
  f->m = std::make_unique<Impl>();
  Impl& m = *f->m;
  m.bytes = std::move(bytes);
  // A library per face: fonts may be opened on the asset worker while the main thread draws text.
  if (FT_Init_FreeType(&m.library) != 0) {
    error = "the font engine could not start";
    return nullptr;
  }
  if (FT_New_Memory_Face(m.library, m.bytes.data(), FT_Long(m.bytes.size()), index, &m.face) != 0) {
    error = "the font engine could not read it";
    return nullptr;
  }
  if (!m.face->charmap || m.face->num_glyphs <= 0 || m.face->units_per_EM == 0) {
    error = "it has no character map or no glyphs";
    return nullptr;
  }
  // The table belongs to the FreeType face and is not freed here. Without it, the gap is what the
  // line height leaves over: height 1200, ascender 900 and descender -200 give 100.
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(m.face, FT_SFNT_HHEA));
  m.ascent = hhea ? hhea->Ascender : m.face->ascender;
  m.descent = hhea ? hhea->Descender : m.face->descender;
  m.lineGap = hhea ? hhea->Line_Gap : std::max(0, m.face->height - (m.face->ascender - m.face->descender));
  if (m.ascent - m.descent <= 0) {
    error = "the font has no height";
    return nullptr;
  }
  m.blob = hb_blob_create(reinterpret_cast<const char*>(m.bytes.data()), unsigned(m.bytes.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  m.hbFace = hb_face_create(m.blob, unsigned(index));
  m.hbFont = hb_font_create(m.hbFace);
  m.buffer = hb_buffer_create();
  return f;
}

FontFace::~FontFace() = default;

bool FontFace::hasChar(uint32_t cp) const {
  // Index 0 is the missing-glyph box, so it counts as not having the character.
  return FT_Get_Char_Index(m->face, cp) != 0;
}

uint8_t FontFace::nativeStyle() const {
  uint8_t s = 0;
  if (m->face->style_flags & FT_STYLE_FLAG_BOLD) s |= kGlyphBold;
  if (m->face->style_flags & FT_STYLE_FLAG_ITALIC) s |= kGlyphItalic;
  return s;
}

int FontFace::glyphCount() const {
  return int(m->face->num_glyphs);
}

int FontFace::unitsAscent() const {
  return m->ascent;
}
int FontFace::unitsDescent() const {
  return m->descent;
}
int FontFace::unitsLineGap() const {
  return m->lineGap;
}
int FontFace::unitsPerEm() const {
  return m->face->units_per_EM;
}

// Scales by the em, unlike Font::metrics(), which scales by ascent - descent. With 2000 units per
// em, an ascent of 1900 at 20 px gives 19.
float FontFace::ascender(float px) const {
  return float(m->ascent) * px / float(m->face->units_per_EM);
}

float FontFace::descender(float px) const {
  return float(m->descent) * px / float(m->face->units_per_EM);
}

float FontFace::lineHeight(float px) const {
  return float(m->ascent - m->descent + m->lineGap) * px / float(m->face->units_per_EM);
}

void FontFace::shape(std::span<const uint32_t> cps, int px, std::vector<ShapedGlyph>& out) const {
  out.clear();
  if (cps.empty()) return;
  hb_buffer_t* b = m->buffer;
  hb_buffer_reset(b);
  // The index i becomes the cluster, which HarfBuzz carries through shaping and which leads each
  // glyph back to its character.
  for (size_t i = 0; i < cps.size(); ++i) hb_buffer_add(b, cps[i], unsigned(i));
  hb_buffer_set_content_type(b, HB_BUFFER_CONTENT_TYPE_UNICODE);
  hb_buffer_guess_segment_properties(b);
  // Left to right always: the layout places characters in string order.
  hb_buffer_set_direction(b, HB_DIRECTION_LTR);
  // Positions come out in 1/64 pixel. At px = 20 the scale is 1280, so an advance of half an em is
  // 640, and the division by 64 below makes it 10 pixels.
  hb_font_set_scale(m->hbFont, px * 64, px * 64);
  // Each entry is a tag, the value 0 for off, and a range from 0 to ~0u that covers the whole
  // text.
  static const hb_feature_t features[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                          {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u},
                                          {HB_TAG('d', 'l', 'i', 'g'), 0, 0, ~0u},
                                          {HB_TAG('r', 'l', 'i', 'g'), 0, 0, ~0u}};
  hb_shape(m->hbFont, b, features, 4);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
  out.reserve(n);
  // After shaping, codepoint holds a glyph index, no longer a character.
  for (unsigned i = 0; i < n; ++i)
    out.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance / 64.f, pos[i].x_offset / 64.f,
                   pos[i].y_offset / 64.f});
}

bool FontFace::render(uint32_t glyph, int px, uint8_t style, GlyphBitmap& out) const {
  out = {};
  if (px <= 0 || !m->setSize(px)) return false;
  if (FT_Load_Glyph(m->face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = m->face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Only styles the face lacks are made up: bold and italic (3) asked of a bold face (1) leaves
    // italic (2).
    uint8_t synth = style & ~nativeStyle();
    if (synth & kGlyphItalic) {
      FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};  // x += 0.2 y
      FT_Outline_Transform(&slot->outline, &shear);
    }
    // The strength is 1/24 of the em in 1/64 pixel units: 48 px gives 128, or 2 pixels.
    if (synth & kGlyphBold) FT_Outline_Embolden(&slot->outline, FT_Pos(px * 64 / 24));
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  out.width = int(bm.width);
  out.height = int(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.coverage.resize(size_t(out.width) * size_t(out.height));
  // Source rows are pitch bytes apart, which can be more than the width; the copy packs them
  // tightly. It is needed because the next glyph loaded reuses the slot.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.coverage[size_t(y * out.width + x)] = bm.buffer[y * bm.pitch + x];
  return true;
}

}  // namespace korva
