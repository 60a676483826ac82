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
  void setFontSize(int s) { setGeometryValue(m_FontSize, s); }
  FontStyle fontStyle() const { return m_FontStyle; }
  void setFontStyle(FontStyle s) { setGeometryValue(m_FontStyle, s); }
  // Distance between lines as a multiple of the line height.
  float lineSpacing() const { return m_LineSpacing; }
  void setLineSpacing(float s) { setGeometryValue(m_LineSpacing, s); }
  bool supportRichText() const { return m_RichText; }
  void setSupportRichText(bool v) { setGeometryValue(m_RichText, v); }
  TextAnchor alignment() const { return m_Alignment; }
  void setAlignment(TextAnchor a) { setGeometryValue(m_Alignment, a); }
  HorizontalWrapMode horizontalOverflow() const { return m_HorizontalOverflow; }
  void setHorizontalOverflow(HorizontalWrapMode m) { setGeometryValue(m_HorizontalOverflow, m); }
  VerticalWrapMode verticalOverflow() const { return m_VerticalOverflow; }
  void setVerticalOverflow(VerticalWrapMode m) { setGeometryValue(m_VerticalOverflow, m); }
  // Best fit: the largest size between the minimum and the maximum at which the text fits its rect.
  bool resizeTextForBestFit() const { return m_BestFit; }
  void setResizeTextForBestFit(bool v) { setGeometryValue(m_BestFit, v); }
  int resizeTextMinSize() const { return m_MinSize; }
  void setResizeTextMinSize(int v) { setGeometryValue(m_MinSize, v); }
  int resizeTextMaxSize() const { return m_MaxSize; }
  void setResizeTextMaxSize(int v) { setGeometryValue(m_MaxSize, v); }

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

  template <class D>
  static void describe(D& d) {
    d.enumeration("TextAnchor")
        .value("UpperLeft", TextAnchor::UpperLeft)
        .value("UpperCenter", TextAnchor::UpperCenter)
        .value("UpperRight", TextAnchor::UpperRight)
        .value("MiddleLeft", TextAnchor::MiddleLeft)
        .value("MiddleCenter", TextAnchor::MiddleCenter)
        .value("MiddleRight", TextAnchor::MiddleRight)
        .value("LowerLeft", TextAnchor::LowerLeft)
        .value("LowerCenter", TextAnchor::LowerCenter)
        .value("LowerRight", TextAnchor::LowerRight);
    d.enumeration("FontStyle")
        .value("Normal", FontStyle::Normal)
        .value("Bold", FontStyle::Bold)
        .value("Italic", FontStyle::Italic)
        .value("BoldAndItalic", FontStyle::BoldAndItalic);
    d.enumeration("HorizontalWrapMode")
        .value("Wrap", HorizontalWrapMode::Wrap)
        .value("Overflow", HorizontalWrapMode::Overflow);
    d.enumeration("VerticalWrapMode")
        .value("Truncate", VerticalWrapMode::Truncate)
        .value("Overflow", VerticalWrapMode::Overflow);
    using T = Text;
    d.property("text", getter<&T::text>, setter<&T::setText>).prefab("m_Text");
    d.property("font", getter<&T::font>, setter<&T::setFont>).prefab("m_Font");
    d.property("fontSize", getter<&T::fontSize>, setter<&T::setFontSize>).prefab("m_FontSize");
    d.property("fontStyle", getter<&T::fontStyle>, setter<&T::setFontStyle>).prefab("m_FontStyle");
    d.property("lineSpacing", getter<&T::lineSpacing>, setter<&T::setLineSpacing>).prefab("m_LineSpacing");
    d.property("supportRichText", getter<&T::supportRichText>, setter<&T::setSupportRichText>)
        .prefab("m_RichText");
    d.property("alignment", getter<&T::alignment>, setter<&T::setAlignment>).prefab("m_Alignment");
    d.property("horizontalOverflow", getter<&T::horizontalOverflow>, setter<&T::setHorizontalOverflow>)
        .prefab("m_HorizontalOverflow");
    d.property("verticalOverflow", getter<&T::verticalOverflow>, setter<&T::setVerticalOverflow>)
        .prefab("m_VerticalOverflow");
    d.property("resizeTextForBestFit", getter<&T::resizeTextForBestFit>, setter<&T::setResizeTextForBestFit>)
        .prefab("m_BestFit");
    d.property("resizeTextMinSize", getter<&T::resizeTextMinSize>, setter<&T::setResizeTextMinSize>)
        .prefab("m_MinSize");
    d.property("resizeTextMaxSize", getter<&T::resizeTextMaxSize>, setter<&T::setResizeTextMaxSize>)
        .prefab("m_MaxSize");
    d.property("preferredWidth", getter<&T::preferredWidth>);
    d.property("preferredHeight", getter<&T::preferredHeight>);
  }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  bool drawsWithoutArea() const override { return true; }
  // The string laid out and measured: the text itself, or what a subclass makes of it (markup it converts).
  virtual const std::string& drawnText() const { return m_Text; }

 private:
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
  TextGenerator m_generator;
  uint64_t m_laidOutGeneration = 0;
  const Font* m_laidOutFont = nullptr;
  std::vector<std::pair<int, std::function<void()>>> m_dirtyCallbacks;
  int m_nextCallback = 1;
  bool m_inCallbacks = false;
};

}  // namespace korva
