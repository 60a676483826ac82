#include "engine/gui/GuiFonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "engine/assets/Font.h"
#include "engine/assets/FontFace.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"

namespace korva {

struct GuiFonts::Sized {
  int px = 0;
  uint8_t style = 0;
  ImFont* font = nullptr;
  float lineHeight = 0, ascent = 0, descent = 0;
  std::unordered_set<uint32_t> missing;  // characters no face has: drawn as the fallback glyph
};

namespace {
// The face that draws a character: the default font, else the first fallback face that has it.
FontFace* faceFor(uint32_t cp) {
  Font* primary = Font::defaultFont();
  if (primary && primary->face() && primary->face()->hasChar(cp)) return primary->face();
  for (FontFace* f : Font::systemFallbacks())
    if (f->hasChar(cp)) return f;
  return nullptr;
}

FontFace* metricsFace() {
  Font* primary = Font::defaultFont();
  if (primary && primary->face()) return primary->face();
  const auto& fallbacks = Font::systemFallbacks();
  return fallbacks.empty() ? nullptr : fallbacks.front();
}
}  // namespace

GuiFonts::GuiFonts(ImFontAtlas& atlas, int defaultPx) : m_im(atlas), m_config(std::make_unique<ImFontConfig>()) {
  // Lines are tessellated, not drawn from baked textures; pixel coordinates need a "texture" of 1x1.
  m_im.Flags |= ImFontAtlasFlags_NoBakedLines | ImFontAtlasFlags_NoMouseCursors;
  m_im.TexWidth = m_im.TexHeight = 1;
  m_im.TexUvScale = ImVec2(1, 1);
  m_im.TexReady = true;
  std::snprintf(m_config->Name, sizeof m_config->Name, "%s", "engine");
  if (!metricsFace()) Log::error("Failed to find a font for the GUI: no default font and no fallback font is installed");
  m_default = font(defaultPx);
  m_generation = m_atlas.generation();
}

GuiFonts::~GuiFonts() = default;

Texture2D* GuiFonts::texture() {
  return m_atlas.texture();
}

void GuiFonts::setWhitePixel() {
  const AtlasGlyph& w = m_atlas.solid();
  m_im.TexUvWhitePixel = ImVec2(float(w.x) + 1.5f, float(w.y) + 1.5f);
  m_im.TexID = m_atlas.texture();
}

GuiFonts::Sized* GuiFonts::sized(ImFont* font) {
  for (auto& s : m_sized)
    if (s->font == font) return s.get();
  return nullptr;
}

ImFont* GuiFonts::font(int px, uint8_t style) {
  px = std::clamp(px, 1, 512);
  for (auto& s : m_sized)
    if (s->px == px && s->style == style) return s->font;
  auto s = std::make_unique<Sized>();
  s->px = px;
  s->style = style;
  // The GUI's atlas owns its fonts and frees them with the GUI.
  s->font = IM_NEW(ImFont)();
  m_im.Fonts.push_back(s->font);
  if (FontFace* face = metricsFace()) {
    s->ascent = std::round(face->ascender(float(px)));
    s->descent = std::round(face->descender(float(px)));
    s->lineHeight = std::ceil(s->ascent - s->descent);
  } else {
    s->lineHeight = s->ascent = float(px);
  }
  fill(*s);
  m_sized.push_back(std::move(s));
  return m_sized.back()->font;
}

void GuiFonts::fill(Sized& s) {
  ImFont& f = *s.font;
  f.ContainerAtlas = &m_im;
  f.ConfigData = m_config.get();
  f.ConfigDataCount = 1;
  f.FontSize = s.lineHeight;
  f.Ascent = s.ascent;
  f.Descent = s.descent;
  setWhitePixel();
  for (uint32_t cp : {uint32_t(' '), uint32_t('?'), uint32_t(0xFFFD)}) addGlyph(s, cp);
  s.font->BuildLookupTable();
}

void GuiFonts::addGlyph(Sized& s, uint32_t cp) {
  FontFace* face = faceFor(cp);
  if (!face) {
    s.missing.insert(cp);
    return;
  }
  std::vector<ShapedGlyph> shaped;
  face->shape(std::span<const uint32_t>(&cp, 1), s.px, shaped);
  if (shaped.empty()) {
    s.missing.insert(cp);
    return;
  }
  const AtlasGlyph& g = m_atlas.glyph(*face, shaped[0].glyph, s.px, s.style);
  float advance = std::round(shaped[0].xAdvance);
  if (!g.drawn) {
    s.font->AddGlyph(m_config.get(), ImWchar(cp), 0, 0, 0, 0, 0, 0, 0, 0, advance);
    return;
  }
  // Top of the line to the glyph's top; atlas rows run bottom first, so the glyph's top is its last row.
  float x0 = float(g.left), y0 = s.ascent - float(g.top);
  s.font->AddGlyph(m_config.get(), ImWchar(cp), x0, y0, x0 + float(g.width), y0 + float(g.height), float(g.x),
                   float(g.y + g.height), float(g.x + g.width), float(g.y), advance);
}

void GuiFonts::require(ImFont* font, std::string_view text) {
  Sized* s = nullptr;
  bool added = false;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    unsigned int cp = 0;
    int n = ImTextCharFromUtf8(&cp, p, end);
    p += n > 0 ? n : 1;
    if (cp < 32 || cp > 0xFFFF) continue;  // controls are laid out, not drawn; the GUI's characters are 16-bit
    if (int(cp) < font->IndexLookup.Size && font->IndexLookup[int(cp)] != ImWchar(-1)) continue;
    if (!s && !(s = sized(font))) return;
    if (s->missing.count(cp)) continue;
    addGlyph(*s, cp);
    added = true;
  }
  if (added) font->BuildLookupTable();
}

void GuiFonts::beginFrame() {
  if (m_atlas.generation() != m_generation || !m_im.TexID) {
    // The atlas grew or started over: glyphs are placed again as texts ask for them.
    m_generation = m_atlas.generation();
    for (auto& s : m_sized) {
      s->font->ClearOutputData();
      s->missing.clear();
      fill(*s);
    }
    m_generation = m_atlas.generation();
  }
  setWhitePixel();
}

bool GuiFonts::endFrame() {
  bool changed = m_atlas.generation() != m_generation;
  m_atlas.apply();
  return changed;
}

}  // namespace korva
