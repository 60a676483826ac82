#pragma once
// A text graphic: a string laid out with a font (rich text, wrapping, alignment, best fit).
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextGenerator.h"

namespace korva {

// Its geometry has one quad (four vertices) per UTF-16 code unit of the string, markup included
// (zero-area quads for what draws nothing), in string order, so helpers can find characters by index.
class Text : public Graphic {
  KORVA_OBJECT(Text, Graphic)
 public:
  Text();
  ~Text() override;

  const std::string& text() const { return m_Text; }
  void setText(std::string text);
  // The font; empty means the system's default font.
  Font* font() const { return m_Font.get(); }
  void setFont(Font* f);
  int fontSize() const { return m_FontSize; }
  void setFontSize(int s);
  FontStyle fontStyle() const { return m_FontStyle; }
  void setFontStyle(FontStyle s);
  // Distance between lines as a multiple of the line height.
  float lineSpacing() const { return m_LineSpacing; }
  void setLineSpacing(float s);
  bool supportRichText() const { return m_RichText; }
  void setSupportRichText(bool v);
  TextAnchor alignment() const { return m_Alignment; }
  void setAlignment(TextAnchor a);
  HorizontalWrapMode horizontalOverflow() const { return m_HorizontalOverflow; }
  void setHorizontalOverflow(HorizontalWrapMode m);
  VerticalWrapMode verticalOverflow() const { return m_VerticalOverflow; }
  void setVerticalOverflow(VerticalWrapMode m);
  // Best fit: the largest size between the minimum and the maximum at which the text fits its rect.
  bool resizeTextForBestFit() const { return m_BestFit; }
  void setResizeTextForBestFit(bool v);
  int resizeTextMinSize() const { return m_MinSize; }
  void setResizeTextMinSize(int v);
  int resizeTextMaxSize() const { return m_MaxSize; }
  void setResizeTextMaxSize(int v);

  // The font laid out with: the set font, else the default font.
  Font* activeFont() const;
  // The width the text needs without wrapping, and the height it needs at the rect's width.
  float preferredWidth();
  float preferredHeight();
  // The generator of the last layout (its characters and lines).
  TextGenerator& cachedTextGenerator() { return m_generator; }
  // The settings a layout in a rect of the size would use.
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  // Called each time the geometry is marked dirty (text helpers rewrite the text from there).
  int RegisterDirtyVerticesCallback(std::function<void()> fn);
  void UnregisterDirtyVerticesCallback(int id);

  void SetVerticesDirty() override;
  Texture2D* mainTexture() const override;
  void OnEnable() override;
  void OnDisable() override;

  // The generator's cache key for the current atlas (the UI pass re-lays texts whose atlas moved on).
  bool atlasStale() const;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  bool drawsWithoutArea() const override { return true; }
  // The string laid out and measured: the text itself, or what a subclass makes of it (markup it converts).
  virtual const std::string& drawnText() const { return m_Text; }

 public:
  std::string m_Text;
  Ref<Font> m_Font;
  int m_FontSize = 14;
  FontStyle m_FontStyle = FontStyle::Normal;
  float m_LineSpacing = 1;
  bool m_RichText = true;
  TextAnchor m_Alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode m_HorizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode m_VerticalOverflow = VerticalWrapMode::Truncate;
  bool m_BestFit = false;
  int m_MinSize = 10;
  int m_MaxSize = 40;

 private:
  TextGenerator m_generator;
  uint64_t m_laidOutGeneration = 0;
  const Font* m_laidOutFont = nullptr;
  std::vector<std::pair<int, std::function<void()>>> m_dirtyCallbacks;
  int m_nextCallback = 1;
  bool m_inCallbacks = false;
};

}  // namespace korva
