// Text and Font for scripts, with the text enumerations.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/Font.h"
#include "engine/ui/Text.h"

namespace korva::binding {

// Registers the text enumerations, then Font on Object and Text on Graphic. Text binds its
// settings straight to the engine's accessors and inherits colour, material and raycast settings
// from Graphic. The preferred sizes are offered for reading only, as they are results and not
// settings.
void wrap_Text(State& s) {
  // Nine anchors, one for each pairing of a row (Upper, Middle, Lower) with a column (Left,
  // Center, Right).
  beginEnum<TextAnchor>(s, "TextAnchor")
      .value("UpperLeft", TextAnchor::UpperLeft)
      .value("UpperCenter", TextAnchor::UpperCenter)
      .value("UpperRight", TextAnchor::UpperRight)
      .value("MiddleLeft", TextAnchor::MiddleLeft)
      .value("MiddleCenter", TextAnchor::MiddleCenter)
      .value("MiddleRight", TextAnchor::MiddleRight)
      .value("LowerLeft", TextAnchor::LowerLeft)
      .value("LowerCenter", TextAnchor::LowerCenter)
      .value("LowerRight", TextAnchor::LowerRight);
  // Bold and italic together have an enumerator of their own, so scripts pick BoldAndItalic and
  // need not combine two values.
  beginEnum<FontStyle>(s, "FontStyle")
      .value("Normal", FontStyle::Normal)
      .value("Bold", FontStyle::Bold)
      .value("Italic", FontStyle::Italic)
      .value("BoldAndItalic", FontStyle::BoldAndItalic);
  beginEnum<HorizontalWrapMode>(s, "HorizontalWrapMode")
      .value("Wrap", HorizontalWrapMode::Wrap)
      .value("Overflow", HorizontalWrapMode::Overflow);
  // Overflow exists here and in HorizontalWrapMode, but as values of two separate types: one is
  // for verticalOverflow, the other for horizontalOverflow.
  beginEnum<VerticalWrapMode>(s, "VerticalWrapMode")
      .value("Truncate", VerticalWrapMode::Truncate)
      .value("Overflow", VerticalWrapMode::Overflow);
  // HasCharacter takes a signed int from the script and rejects negatives before the cast, since
  // -1 would turn into 4294967295 as a uint32_t. The && also keeps the font from being asked in
  // that case.
  beginClass<Font, Object>(s, "Font")
      .method("HasCharacter",
              [](Font* f, int codepoint) { return codepoint >= 0 && f->HasCharacter(uint32_t(codepoint)); })
      .property<&Font::glyphCount>("glyphCount");
  // resizeTextMinSize and resizeTextMaxSize are the bounds for resizeTextForBestFit. The preferred
  // sizes go through lambdas without a setter, so a script cannot assign them.
  beginClass<Text, Graphic>(s, "Text")
      .property<&Text::text, &Text::setText>("text")
      .property<&Text::font, &Text::setFont>("font")
      .property<&Text::fontSize, &Text::setFontSize>("fontSize")
      .property<&Text::fontStyle, &Text::setFontStyle>("fontStyle")
      .property<&Text::lineSpacing, &Text::setLineSpacing>("lineSpacing")
      .property<&Text::supportRichText, &Text::setSupportRichText>("supportRichText")
      .property<&Text::alignment, &Text::setAlignment>("alignment")
      .property<&Text::horizontalOverflow, &Text::setHorizontalOverflow>("horizontalOverflow")
      .property<&Text::verticalOverflow, &Text::setVerticalOverflow>("verticalOverflow")
      .property<&Text::resizeTextForBestFit, &Text::setResizeTextForBestFit>("resizeTextForBestFit")
      .property<&Text::resizeTextMinSize, &Text::setResizeTextMinSize>("resizeTextMinSize")
      .property<&Text::resizeTextMaxSize, &Text::setResizeTextMaxSize>("resizeTextMaxSize")
      .property("preferredWidth", [](Text* t) { return t->preferredWidth(); })
      .property("preferredHeight", [](Text* t) { return t->preferredHeight(); });
}

}  // namespace korva::binding
