#pragma once
// The immediate-mode GUI's fonts: one GUI font per pixel size and style, whose glyphs the engine's fonts
// (FreeType, with the system's fallback faces, so Chinese shows) render on first use into one atlas.
// Texture coordinates are kept in atlas pixels, so glyphs added while a frame is drawn never invalidate
// the ones drawn before them; the GUI pass divides by the atlas size when it hands its lists over.
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/assets/FontAtlas.h"

struct ImFont;
struct ImFontAtlas;
struct ImFontConfig;

namespace korva {

class FontFace;
class Texture2D;

class GuiFonts {
 public:
  // Sets the GUI's atlas up with the default font at `defaultPx`.
  GuiFonts(ImFontAtlas& atlas, int defaultPx);
  ~GuiFonts();
  GuiFonts(const GuiFonts&) = delete;
  GuiFonts& operator=(const GuiFonts&) = delete;

  // The GUI font at an em size in pixels and style bits (GlyphStyle), made on first use.
  ImFont* font(int px, uint8_t style = 0);
  ImFont* defaultFont() const { return m_default; }
  // Makes sure the font has a glyph for every character of the UTF-8 text (characters no face has draw
  // as the fallback glyph).
  void require(ImFont* font, std::string_view text);
  // Before a frame: starts the glyph tables over when the atlas started over (it was full).
  void beginFrame();
  // After a frame: publishes the glyphs rendered in it; true when the atlas started over during the frame,
  // so what was drawn must be drawn again.
  bool endFrame();
  // The atlas texture and its size, for the pass that turns pixel coordinates into texture coordinates.
  Texture2D* texture();
  int atlasWidth() const { return m_atlas.width(); }
  int atlasHeight() const { return m_atlas.height(); }

 private:
  struct Sized;
  Sized* sized(ImFont* font);
  void fill(Sized& s);
  void addGlyph(Sized& s, uint32_t cp);
  void setWhitePixel();

  ImFontAtlas& m_im;
  FontAtlas m_atlas;
  std::unique_ptr<ImFontConfig> m_config;
  std::vector<std::unique_ptr<Sized>> m_sized;
  ImFont* m_default = nullptr;
  uint64_t m_generation = 0;
};

}  // namespace korva
