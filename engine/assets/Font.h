#pragma once
// A TrueType font: the file's bytes and its vertical metrics.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace korva {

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

  // Checks that bytes are a TrueType font whose tables lie inside the file; false with `error` if not.
  static bool validate(std::span<const uint8_t> bytes, std::string& error);

  // The font file.
  const std::vector<uint8_t>& data() const { return m_data; }
  // Vertical metrics scaled so that ascent - descent equals pixelHeight.
  FontMetrics metrics(float pixelHeight) const;
  // Glyph count of the font.
  int glyphCount() const;

 private:
  struct Info;
  std::vector<uint8_t> m_data;
  std::unique_ptr<Info> m_info;
};

}  // namespace korva
