/*
 * Checks font files, wraps an accepted one as a Font with its own FontFace, and loads the default
 * font and the system's fallback faces from disk. Bytes are meant to pass validate() before they
 * reach the constructor, which drops the reason when opening fails and leaves a null face; the
 * queries then answer with zeros or false. defaultFont() and systemFallbacks() keep what they
 * loaded in function statics, so later calls reuse it.
 */
#include "engine/assets/Font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/FontAtlas.h"
#include "engine/assets/FontFace.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"

namespace korva {

namespace {
uint16_t be16(const uint8_t* p) {
  return uint16_t((p[0] << 8) | p[1]);
}
uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

std::vector<uint8_t> readFile(const std::string& path) {
  // Opening at the end makes tellg() give the file size; its -1 on failure becomes 0 through
  // max(). A missing, empty or partly read file comes back as an empty vector, so callers need one
  // check.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(0, in.tellg())));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!in) bytes.clear();
  return bytes;
}

const char* const kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// These may be collections (.ttc), which validate() refuses: systemFallbacks() hands them straight
// to FontFace::open() and takes face 0.
const char* const kSystemFallbacks[] = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
}  // namespace

// The table directory is checked here first, so that a damaged file is named precisely; the font engine
// then has to read it too.
bool Font::validate(std::span<const uint8_t> b, std::string& error) {
  if (b.size() < 12) {
    error = "the font file is too short";
    return false;
  }
  uint32_t version = be32(b.data());
  bool cff = std::memcmp(b.data(), "OTTO", 4) == 0;
  if (version != 0x00010000u && std::memcmp(b.data(), "true", 4) != 0 && !cff) {
    error = "not a TrueType font, nor an OpenType one (font collections are not supported)";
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
    // Widened to 64 bits so that the sum can't wrap: 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits
    // and pass the check.
    uint64_t offset = be32(rec + 8), size = be32(rec + 12);
    if (offset + size > b.size()) {
      error = "the font's table '" + std::string(reinterpret_cast<const char*>(rec), 4) +
              "' runs past the end of the file";
      return false;
    }
    // The first record with a tag wins; a later duplicate is bounds-checked above but otherwise
    // ignored.
    for (auto& n : need)
      if (!n.found && std::memcmp(rec, n.tag, 4) == 0) {
        n.found = true;
        n.offset = uint32_t(offset);
        n.size = uint32_t(size);
      }
  }
  for (auto& n : need) {
    // OpenType fonts with CFF outlines have no glyph locations of their own.
    if (cff && (std::strcmp(n.tag, "loca") == 0 || std::strcmp(n.tag, "glyf") == 0)) continue;
    if (!n.found || n.size < n.minSize) {
      error = std::string("the font's table '") + n.tag + "' is missing or too short";
      return false;
    }
  }
  // Encoding records of the character map, and the subtable each one names.
  const auto& cmap = need[0];
  size_t records = be16(b.data() + cmap.offset + 2);
  if (4 + records * 8 > cmap.size) {
    error = "the font's character map is damaged";
    return false;
  }
  for (size_t i = 0; i < records; ++i) {
    // The last 4 bytes of each 8-byte record hold the subtable's offset, counted from the start of
    // cmap and not of the file. For i = 1 they start at byte 16 of the table.
    uint64_t sub = be32(b.data() + cmap.offset + 4 + i * 8 + 4);
    if (sub + 4 > cmap.size) {
      error = "the font's character map is damaged";
      return false;
    }
  }
  // Index 2 is hhea, as index 0 above is cmap, so need[] must keep its order. Ascent and descent
  // are signed: 0xFF38 means -200, not 65336.
  const uint8_t* hhea = b.data() + need[2].offset;
  if (int(int16_t(be16(hhea + 4))) - int(int16_t(be16(hhea + 6))) == 0) {
    error = "the font has no height";
    return false;
  }
  std::string why;
  // A trial run on a copy of the bytes: the face is dropped at once, and only success or the
  // reason for failure is kept.
  if (!FontFace::open(std::vector<uint8_t>(b.begin(), b.end()), 0, why)) {
    error = "the font is damaged: " + why;
    return false;
  }
  return true;
}

Font::Font(std::vector<uint8_t> ttf) : m_data(std::move(ttf)) {
  std::string error;
  // The face gets its own copy of the bytes, so data() still returns the whole file.
  m_face = FontFace::open(m_data, 0, error);
}

Font::~Font() = default;

FontMetrics Font::metrics(float pixelHeight) const {
  FontMetrics m;
  if (!m_face) return m;
  // Never zero, since FontFace::open() refuses a face whose ascent - descent is not positive. With
  // ascent 1900, descent -500, gap 100 and pixelHeight 24, the scale is 0.01, giving 19, -5 and 1,
  // and a line height of 25.
  float units = float(m_face->unitsAscent() - m_face->unitsDescent());
  float scale = pixelHeight / units;
  m.ascent = float(m_face->unitsAscent()) * scale;
  m.descent = float(m_face->unitsDescent()) * scale;
  m.lineGap = float(m_face->unitsLineGap()) * scale;
  m.lineHeight = m.ascent - m.descent + m.lineGap;
  return m;
}

int Font::glyphCount() const {
  return m_face ? m_face->glyphCount() : 0;
}

bool Font::HasCharacter(uint32_t codepoint) const {
  return m_face && m_face->hasChar(codepoint);
}

FontAtlas& Font::atlas() const {
  if (!m_atlas) m_atlas = std::make_unique<FontAtlas>();
  return *m_atlas;
}

Font* Font::defaultFont() {
  static Ref<Font> font;
  static bool missing = false;
  // A failure is remembered too, so a host without the font reads the disk and logs the error just
  // once.
  if (font || missing) return font.get();
  auto bytes = readFile(kDefaultFont);
  std::string error;
  if (bytes.empty() || !validate(bytes, error)) {
    missing = true;
    Log::error("Failed to load font '" + std::string(kDefaultFont) +
               "': " + (bytes.empty() ? "no such file" : error));
    return nullptr;
  }
  Font* f = ObjectStore::create<Font>(std::move(bytes));
  f->setName("Default");
  font = f;
  return f;
}

const std::vector<FontFace*>& Font::systemFallbacks() {
  // Kept for the whole process: texts of every font may draw from them.
  static std::vector<std::unique_ptr<FontFace>> owned;
  static std::vector<FontFace*> faces = [] {
    std::vector<std::string> paths;
    if (const char* env = std::getenv("KORVA_FALLBACK_FONTS"); env && *env) {
      std::string list = env;
      // Empty entries are skipped: "a.ttf::b.ttf" gives a.ttf (at 0, end 5), nothing at 6, then
      // b.ttf (at 7, end 12). Each pass moves past the colon or the end of the list, which ends
      // the loop.
      for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        if (end > at) paths.push_back(list.substr(at, end - at));
        at = end + 1;
      }
    } else {
      paths.assign(std::begin(kSystemFallbacks), std::end(kSystemFallbacks));
    }
    std::vector<FontFace*> out;
    for (const auto& p : paths) {
      auto bytes = readFile(p);
      // An unreadable or empty file is passed over silently; one that was read but can't be opened
      // is logged below.
      if (bytes.empty()) continue;
      std::string error;
      if (auto face = FontFace::open(std::move(bytes), 0, error)) {
        out.push_back(face.get());
        owned.push_back(std::move(face));
      } else {
        Log::error("Failed to load font '" + p + "': " + error);
      }
    }
    return out;
  }();
  return faces;
}

}  // namespace korva
