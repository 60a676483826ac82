#pragma once
// Keeps a text from wrapping at its spaces: whenever the text's geometry is marked dirty, every space
// becomes a no-break space.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace korva::host {

// Spaces inside rich-text tags stay (a tag with a no-break space would show as text).
class TextNonBreakingSpace : public Behaviour {
  KORVA_OBJECT(TextNonBreakingSpace, Behaviour)
 public:
  // U+00A0.
  static constexpr char32_t no_breaking_space = 0x00A0;

  // Takes the Text of its object, replaces its spaces and watches it from then on.
  void Awake() override;
  void OnDestroy() override;

  // The text with its spaces (outside tags when `richText`) replaced by no-break spaces.
  static std::string replaceSpaces(std::string_view text, bool richText);

  // Registers the component type (safe to repeat).
  static void registerType();

 private:
  void apply();
  Ref<Text> m_text;
  int m_callback = 0;
};

}  // namespace korva::host
