#include "engine/assets/Font.h"

#include <stb_truetype.h>
#include <cstring>

namespace korva {

struct Font::Info {
  stbtt_fontinfo font{};
  bool ok = false;
};

namespace {
uint16_t be16(const uint8_t* p) {
  return uint16_t((p[0] << 8) | p[1]);
}
uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}  // namespace

// The font reader trusts the file's offsets, so everything it reads is checked here first.
bool Font::validate(std::span<const uint8_t> b, std::string& error) {
  if (b.size() < 12) {
    error = "the font file is too short";
    return false;
  }
  uint32_t version = be32(b.data());
  if (version != 0x00010000u && std::memcmp(b.data(), "true", 4) != 0) {
    error = "not a TrueType font (collections and CFF outlines are not supported)";
    return false;
  }
  size_t numTables = be16(b.data() + 4);
  if (12 + numTables * 16 > b.size()) {
    error = "the font's table directory runs past the end of the file";
    return false;
  }
  struct Need {
    const char* tag;
    uint32_t minSize;
    uint32_t offset = 0, size = 0;
    bool found = false;
  } need[] = {{"cmap", 4}, {"head", 54}, {"hhea", 36}, {"hmtx", 0}, {"loca", 0}, {"glyf", 0}, {"maxp", 6}};
  for (size_t i = 0; i < numTables; ++i) {
    const uint8_t* rec = b.data() + 12 + i * 16;
    uint64_t offset = be32(rec + 8), size = be32(rec + 12);
    if (offset + size > b.size()) {
      error = "the font's table '" + std::string(reinterpret_cast<const char*>(rec), 4) +
              "' runs past the end of the file";
      return false;
    }
    for (auto& n : need)
      if (!n.found && std::memcmp(rec, n.tag, 4) == 0) {
        n.found = true;
        n.offset = uint32_t(offset);
        n.size = uint32_t(size);
      }
  }
  for (auto& n : need)
    if (!n.found || n.size < n.minSize) {
      error = std::string("the font's table '") + n.tag + "' is missing or too short";
      return false;
    }
  // Encoding records of the character map, and the subtable each one names.
  const auto& cmap = need[0];
  size_t records = be16(b.data() + cmap.offset + 2);
  if (4 + records * 8 > cmap.size) {
    error = "the font's character map is damaged";
    return false;
  }
  for (size_t i = 0; i < records; ++i) {
    uint64_t sub = be32(b.data() + cmap.offset + 4 + i * 8 + 4);
    if (sub + 4 > cmap.size) {
      error = "the font's character map is damaged";
      return false;
    }
  }
  const uint8_t* hhea = b.data() + need[2].offset;
  if (int(int16_t(be16(hhea + 4))) - int(int16_t(be16(hhea + 6))) == 0) {
    error = "the font has no height";
    return false;
  }
  return true;
}

Font::Font(std::vector<uint8_t> ttf) : m_data(std::move(ttf)), m_info(std::make_unique<Info>()) {
  std::string error;
  if (validate(m_data, error)) m_info->ok = stbtt_InitFont(&m_info->font, m_data.data(), 0) != 0;
}

Font::~Font() = default;

FontMetrics Font::metrics(float pixelHeight) const {
  FontMetrics m;
  if (!m_info->ok) return m;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&m_info->font, &ascent, &descent, &gap);
  float scale = stbtt_ScaleForPixelHeight(&m_info->font, pixelHeight);
  m.ascent = float(ascent) * scale;
  m.descent = float(descent) * scale;
  m.lineGap = float(gap) * scale;
  m.lineHeight = m.ascent - m.descent + m.lineGap;
  return m;
}

int Font::glyphCount() const {
  return m_info->ok ? m_info->font.numGlyphs : 0;
}

}  // namespace korva
