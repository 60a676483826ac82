#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/Font.h"
#include "engine/assets/FontAtlas.h"
#include "engine/assets/FontFace.h"
#include "engine/core/Log.h"
#include "engine/ui/RichText.h"

namespace korva {

namespace {

// One code point of the string with everything the layout decides about it.
struct Char {
  uint32_t cp = 0;
  int units = 1;               // UTF-16 code units: 2 above U+FFFF
  bool markup = false;         // part of a recognised tag: drawn as zero-area quads
  float quadW = 0, quadH = 0;  // the first character of a <quad> tag: the space it keeps on the line
  float size = 0;              // em size in canvas units (before best fit scaling of unsized text)
  bool sized = false;          // size set by a <size> tag (best fit leaves it alone)
  uint8_t style = 0;           // GlyphStyle bits
  Color32 color;
  bool tinted = false;  // coloured by a <color> tag (whose colour is `tag`) rather than by the text
  Color32 tag;
  FontFace* face = nullptr;
  int px = 0;  // em size the glyph renders at
  uint32_t glyph = 0;
  bool hasGlyph = false;
  float advance = 0, xOff = 0, yOff = 0;
};

struct Line {
  int first = 0, end = 0;  // chars [first, end)
  float width = 0;         // without trailing spaces
  float ascent = 0, height = 0;
};

void decodeUtf8(const std::string& s, std::vector<Char>& out) {
  out.clear();
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    int len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b >> 5) == 6) {
      len = 2, cp = b & 0x1F;
    } else if ((b >> 4) == 14) {
      len = 3, cp = b & 0x0F;
    } else if ((b >> 3) == 30) {
      len = 4, cp = b & 0x07;
    } else {
      len = 0;
    }
    bool ok = len > 0 && i + size_t(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((c >> 6) != 2) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      cp = 0xFFFD;
      len = 1;
    }
    Char c;
    c.cp = cp;
    c.units = cp > 0xFFFF ? 2 : 1;
    out.push_back(c);
    i += size_t(len);
  }
}

// A tag's colour under the text's colour: the tag's channels, its alpha scaled by the text's.
Color32 tintOf(Color32 tag, Color32 base) {
  tag.a = uint8_t(int(tag.a) * int(base.a) / 255);
  return tag;
}

void applyMarkup(std::vector<Char>& chars, const TextGenerationSettings& s, bool rich) {
  Color32 base = Color32::from(s.color);
  std::vector<float> sizes;
  std::vector<Color32> colors;
  int bold = (s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic) ? 1 : 0;
  int italic = (s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic) ? 1 : 0;
  const int baseBold = bold, baseItalic = italic;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (rich && chars[i].cp == '<') {
      size_t j = i + 1;
      std::string inner;
      while (j < chars.size() && j - i < 256 && chars[j].cp != '>' && chars[j].cp != '<' &&
             chars[j].cp < 0x80)
        inner += char(chars[j++].cp);
      if (j < chars.size() && chars[j].cp == '>') {
        auto tag = parseMarkupTag(inner);
        bool applies = tag.has_value();
        if (applies) switch (tag->kind) {
            case MarkupTag::Bold:
              ++bold;
              break;
            case MarkupTag::Italic:
              ++italic;
              break;
            case MarkupTag::Size:
              sizes.push_back(tag->size);
              break;
            case MarkupTag::Color: {
              colors.push_back(tag->color);
              break;
            }
            // An end tag with nothing open is plain text.
            case MarkupTag::EndBold:
              applies = bold > baseBold, bold -= applies;
              break;
            case MarkupTag::EndItalic:
              applies = italic > baseItalic, italic -= applies;
              break;
            case MarkupTag::EndSize:
              applies = !sizes.empty();
              if (applies) sizes.pop_back();
              break;
            case MarkupTag::EndColor:
              applies = !colors.empty();
              if (applies) colors.pop_back();
              break;
            case MarkupTag::Quad: {
              float em = sizes.empty() ? float(s.fontSize) : sizes.back();
              float h = tag->size < 0 ? -tag->size * em : tag->size;
              chars[i].quadH = h;
              chars[i].quadW = h * tag->width;
              break;
            }
          }
        if (applies) {
          for (size_t k = i; k <= j; ++k) chars[k].markup = true;
          i = j;
          continue;
        }
      }
    }
    Char& c = chars[i];
    c.sized = !sizes.empty();
    c.size = c.sized ? sizes.back() : float(s.fontSize);
    c.style = uint8_t((bold ? kGlyphBold : 0) | (italic ? kGlyphItalic : 0));
    c.tinted = !colors.empty();
    c.tag = c.tinted ? colors.back() : Color32{};
    c.color = c.tinted ? tintOf(c.tag, base) : base;
  }
  // Markup takes the look of what follows it, so its zero-area quads sit where the text continues.
  for (size_t i = chars.size(); i-- > 0;)
    if (chars[i].markup) {
      const Char* next = i + 1 < chars.size() ? &chars[i + 1] : nullptr;
      chars[i].size = next ? next->size : float(s.fontSize);
      chars[i].color = next ? next->color : base;
      chars[i].tinted = next && next->tinted;
      chars[i].tag = next ? next->tag : Color32{};
    }
}

bool isSpace(uint32_t cp) {
  return cp == ' ' || cp == '\t' || cp == 0x3000;
}

// Scripts written without spaces: a line may break before and after any of their characters.
bool isIdeographic(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

FontFace* faceFor(Font& font, uint32_t cp) {
  FontFace* primary = font.face();
  if (primary && primary->hasChar(cp)) return primary;
  for (const auto& f : font.fallbackFonts())
    if (f && f->face() && f->face()->hasChar(cp)) return f->face();
  for (FontFace* f : Font::systemFallbacks())
    if (f->hasChar(cp)) return f;
  return primary;
}

// The pixel size a glyph of this em size renders at, capped at what the glyph atlas can hold.
int glyphPixels(float wanted) {
  if (!(wanted < float(FontAtlas::kMaxGlyphSize))) return FontAtlas::kMaxGlyphSize;  // NaN too
  return std::max(1, int(std::lround(wanted)));
}

class Layout {
 public:
  Layout(std::vector<Char>& chars, const TextGenerationSettings& s) : m_chars(chars), m_s(s) {}

  // Shapes every character at a size scale (best fit scales text that no <size> tag sized).
  void shape(float scale) {
    Font& font = *m_s.font;
    float k = m_s.scaleFactor > 0 ? m_s.scaleFactor : 1;
    for (Char& c : m_chars) {
      c.advance = c.xOff = c.yOff = 0;
      c.hasGlyph = false;
      c.face = nullptr;
      float size = c.sized ? c.size : c.size * scale;
      c.px = glyphPixels(size * k);
      if (c.quadH > 0) c.advance = c.quadW;
      if (c.markup || c.cp < 0x20) continue;
      c.face = faceFor(font, c.cp);
    }
    std::vector<uint32_t> cps;
    std::vector<ShapedGlyph> glyphs;
    size_t i = 0;
    while (i < m_chars.size()) {
      Char& head = m_chars[i];
      if (!head.face) {
        ++i;
        continue;
      }
      size_t j = i;
      cps.clear();
      while (j < m_chars.size() && m_chars[j].face == head.face && m_chars[j].px == head.px &&
             m_chars[j].style == head.style)
        cps.push_back(m_chars[j++].cp);
      head.face->shape(cps, head.px, glyphs);
      float synthBold = (head.style & kGlyphBold & ~head.face->nativeStyle()) ? head.px / 24.f : 0;
      for (const ShapedGlyph& g : glyphs) {
        if (g.cluster >= cps.size()) continue;
        Char& c = m_chars[i + g.cluster];
        c.advance += (g.xAdvance + synthBold) / k;
        if (!c.hasGlyph) {
          c.hasGlyph = true;
          c.glyph = g.glyph;
          c.xOff = g.xOffset / k;
          c.yOff = g.yOffset / k;
        }
      }
      i = j;
    }
  }

  // Breaks the characters into lines (wrapping at the width when asked).
  void breakLines(bool wrap, float width) {
    lines.clear();
    Line line;
    float x = 0;
    int lastBreak = -1;  // a line may end after this character
    auto close = [&](int end) {
      line.end = end;
      finish(line);
      lines.push_back(line);
      line = Line{};
      line.first = end;
      x = 0;
      lastBreak = -1;
    };
    for (int i = 0; i < int(m_chars.size()); ++i) {
      const Char& c = m_chars[size_t(i)];
      if (c.cp == '\n' && !c.markup) {
        close(i + 1);
        continue;
      }
      if (!c.markup && isIdeographic(c.cp) && i > line.first) lastBreak = std::max(lastBreak, i - 1);
      bool visible = (!c.markup || c.quadH > 0) && !isSpace(c.cp);
      if (wrap && width > 0 && visible && x + c.advance > width + 1e-3f && i > line.first) {
        int start = lastBreak >= line.first ? lastBreak + 1 : i;
        if (start <= line.first) start = i;
        close(start);
        for (int k = start; k < i; ++k) x += m_chars[size_t(k)].advance;
      }
      x += c.advance;
      if (!c.markup && (isSpace(c.cp) || isIdeographic(c.cp))) lastBreak = i;
    }
    line.end = int(m_chars.size());
    finish(line);
    lines.push_back(line);
  }

  // Heights and tops of the lines; the text's size.
  Vector2 measure() const {
    float w = 0, h = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      w = std::max(w, lines[i].width);
      h += i + 1 < lines.size() ? lines[i].height * m_s.lineSpacing : lines[i].height;
    }
    return {w, h};
  }

  std::vector<Line> lines;

 private:
  void finish(Line& line) const {
    float x = 0, w = 0;
    float ascent = 0, height = 0;
    bool any = false;
    float k = m_s.scaleFactor > 0 ? m_s.scaleFactor : 1;
    for (int i = line.first; i < line.end; ++i) {
      const Char& c = m_chars[size_t(i)];
      x += c.advance;
      if ((!c.markup || c.quadH > 0) && !isSpace(c.cp) && c.cp != '\n') w = x;
      if (c.quadH > 0) ascent = std::max(ascent, c.quadH), height = std::max(height, c.quadH);
      if (c.face) {
        ascent = std::max(ascent, c.face->ascender(float(c.px)) / k);
        height = std::max(height, c.face->lineHeight(float(c.px)) / k);
        any = true;
      }
    }
    if (!any && m_s.font->face()) {
      float px = float(glyphPixels(float(m_s.fontSize) * k));
      ascent = std::max(ascent, m_s.font->face()->ascender(px) / k);
      height = std::max(height, m_s.font->face()->lineHeight(px) / k);
    }
    line.width = w;
    line.ascent = ascent;
    line.height = height;
  }

  std::vector<Char>& m_chars;
  const TextGenerationSettings& m_s;
};

StreamVertex vert(Vector3 p, Color32 c, Vector2 uv) {
  return StreamVertex::make(p, c, uv);
}

}  // namespace

bool TextGenerator::Populate(const std::string& text, const TextGenerationSettings& s) {
  if (!s.font || !s.font->face()) {
    m_verts.clear();
    m_chars.clear();
    m_lines.clear();
    m_valid = false;
    return false;
  }
  FontAtlas& atlas = s.font->atlas();
  if (m_valid && m_atlasGeneration == atlas.generation() && text == m_text) {
    if (s == m_settings) return true;
    // Only the colour changed (a fade, a tint): recolour the vertices, no layout.
    TextGenerationSettings sameColour = s;
    sameColour.color = m_settings.color;
    if (sameColour == m_settings) {
      Color32 base = Color32::from(s.color);
      for (size_t u = 0; u < m_unitTints.size(); ++u) {
        Color32 c = m_unitTints[u].first ? tintOf(m_unitTints[u].second, base) : base;
        for (size_t q = 0; q < 4; ++q) m_verts[u * 4 + q].color = c;
      }
      m_settings.color = s.color;
      return true;
    }
  }
  ++m_layouts;
  std::vector<Char> chars;
  decodeUtf8(text, chars);
  applyMarkup(chars, s, s.richText);
  Layout layout(chars, s);
  bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
  Vector2 ext = s.generationExtents;
  float scale = 1;
  m_usedSize = s.fontSize;
  auto fits = [&](Vector2 size) { return size.y <= ext.y + 1e-3f && (wrap || size.x <= ext.x + 1e-3f); };
  const float k = s.scaleFactor > 0 ? s.scaleFactor : 1;
  bool capped = false;
  if (s.resizeTextForBestFit && s.fontSize > 0) {
    // The largest size in [min, max] whose layout fits the rect (the smallest when none does); sizes past
    // what the atlas renders are not tried.
    const int top = std::max(1, int(float(FontAtlas::kMaxGlyphSize) / k));
    int lo = std::clamp(s.resizeTextMinSize, 1, top), hi = std::clamp(s.resizeTextMaxSize, lo, top),
        best = lo;
    while (lo <= hi) {
      int mid = lo + (hi - lo) / 2;
      layout.shape(float(mid) / float(s.fontSize));
      layout.breakLines(wrap, ext.x);
      if (fits(layout.measure())) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    m_usedSize = best;
    scale = float(best) / float(s.fontSize);
    capped = best == top && s.resizeTextMaxSize > top;
  }
  for (const Char& c : chars)
    capped = capped || !((c.sized ? c.size : c.size * scale) * k <= float(FontAtlas::kMaxGlyphSize));
  if (capped && !m_warnedSize) {
    Log::warning("Failed to draw text at the font size it asks for: glyphs render at most " +
                 std::to_string(FontAtlas::kMaxGlyphSize) +
                 " pixels high (what a glyph atlas holds), so it draws at " +
                 std::to_string(int(float(FontAtlas::kMaxGlyphSize) / k)));
    m_warnedSize = true;
  }
  layout.shape(scale);
  layout.breakLines(wrap, ext.x);

  // Lines that do not fit the rect's height are dropped when truncating.
  std::vector<Line>& lines = layout.lines;
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    float y = 0;
    size_t keep = 0;
    for (; keep < lines.size(); ++keep) {
      if (y + lines[keep].height > ext.y + 1e-3f) break;
      y += lines[keep].height * s.lineSpacing;
    }
    lines.resize(keep);
  }
  m_size = layout.measure();

  // Glyphs first, so that the atlas settles before any texture coordinate is taken from it.
  // The atlas's entries stay where they are until it is cleared (which changes its generation), so the
  // glyphs found in a pass that changed nothing are used as they are below.
  std::vector<const AtlasGlyph*> found(chars.size(), nullptr);
  bool settled = false;
  for (int pass = 0; pass < 2 && !settled; ++pass) {
    uint64_t before = atlas.generation();
    for (const Line& l : lines)
      for (int i = l.first; i < l.end; ++i)
        if (const Char& c = chars[size_t(i)]; c.hasGlyph)
          found[size_t(i)] = &atlas.glyph(*c.face, c.glyph, c.px, c.style);
    settled = atlas.generation() == before;
  }
  atlas.texture();
  m_atlasGeneration = atlas.generation();

  auto snap = [k](float v) { return std::round(v * k) / k; };
  int anchor = int(s.textAnchor);
  int hAlign = anchor % 3, vAlign = anchor / 3;
  float left = -s.pivot.x * ext.x, top = (1 - s.pivot.y) * ext.y;
  float blockTop = top - (vAlign == 0 ? 0 : vAlign == 1 ? (ext.y - m_size.y) / 2 : ext.y - m_size.y);
  float invW = 1.f / float(atlas.width()), invH = 1.f / float(atlas.height());

  m_verts.clear();
  m_chars.clear();
  m_lines.clear();
  m_unitTints.clear();
  int unit = 0;
  float lineTop = blockTop;
  for (const Line& l : lines) {
    float x = left + (hAlign == 0 ? 0 : hAlign == 1 ? (ext.x - l.width) / 2 : ext.x - l.width);
    x = snap(x);
    float baseline = snap(lineTop - l.ascent);
    m_lines.push_back({unit, l.height, lineTop});
    for (int i = l.first; i < l.end; ++i) {
      const Char& c = chars[size_t(i)];
      const AtlasGlyph* g = !c.hasGlyph ? nullptr
                            : settled   ? found[size_t(i)]
                                        : &atlas.glyph(*c.face, c.glyph, c.px, c.style);
      if (c.quadH > 0) {
        // The space of an inline image: a box on the baseline drawn with no texture (the atlas's
        // corner pixel is clear), for whoever places the image over it.
        float x1 = x + c.quadW, y1 = baseline + c.quadH;
        m_verts.push_back(vert({x, y1}, c.color, {0, 0}));
        m_verts.push_back(vert({x1, y1}, c.color, {0, 0}));
        m_verts.push_back(vert({x1, baseline}, c.color, {0, 0}));
        m_verts.push_back(vert({x, baseline}, c.color, {0, 0}));
      } else if (g && g->drawn) {
        float x0 = x + c.xOff + float(g->left) / k, y1 = baseline + c.yOff + float(g->top) / k;
        float x1 = x0 + float(g->width) / k, y0 = y1 - float(g->height) / k;
        float u0 = float(g->x) * invW, v0 = float(g->y) * invH;
        float u1 = float(g->x + g->width) * invW, v1 = float(g->y + g->height) * invH;
        m_verts.push_back(vert({x0, y1}, c.color, {u0, v1}));
        m_verts.push_back(vert({x1, y1}, c.color, {u1, v1}));
        m_verts.push_back(vert({x1, y0}, c.color, {u1, v0}));
        m_verts.push_back(vert({x0, y0}, c.color, {u0, v0}));
      } else {
        for (int q = 0; q < 4; ++q) m_verts.push_back(vert({x, baseline}, c.color, {0, 0}));
      }
      m_chars.push_back({{x, lineTop}, c.advance});
      m_unitTints.emplace_back(c.tinted, c.tag);
      x += c.advance;
      // The second code unit of a character beyond U+FFFF draws nothing.
      if (c.units == 2) {
        for (int q = 0; q < 4; ++q) m_verts.push_back(vert({x, baseline}, c.color, {0, 0}));
        m_chars.push_back({{x, lineTop}, 0});
        m_unitTints.emplace_back(c.tinted, c.tag);
      }
      unit += c.units;
    }
    lineTop -= l.height * s.lineSpacing;
  }
  m_text = text;
  m_settings = s;
  m_valid = true;
  return true;
}

float TextGenerator::GetPreferredWidth(const std::string& text, TextGenerationSettings s) {
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.resizeTextForBestFit = false;
  TextGenerator g;
  g.Populate(text, s);
  return g.textSize().x;
}

float TextGenerator::GetPreferredHeight(const std::string& text, TextGenerationSettings s) {
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.resizeTextForBestFit = false;
  TextGenerator g;
  g.Populate(text, s);
  return g.textSize().y;
}

}  // namespace korva
