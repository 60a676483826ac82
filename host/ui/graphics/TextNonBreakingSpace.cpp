#include "host/ui/graphics/TextNonBreakingSpace.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/scene/Reflection.h"
#include "host/Messages.h"

namespace korva::host {

std::string TextNonBreakingSpace::replaceSpaces(std::string_view text, bool richText) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (size_t i = 0; i < text.size(); ++i) {
    // A tag runs from '<' to the next '>' with no '<' between; it is copied as it stands.
    if (richText && text[i] == '<') {
      size_t close = text.find('>', i + 1), open = text.find('<', i + 1);
      if (close != std::string_view::npos && close < open) {
        out += text.substr(i, close - i + 1);
        i = close;
        continue;
      }
    }
    if (text[i] == ' ')
      out += "\xC2\xA0";
    else
      out += text[i];
  }
  return out;
}

void TextNonBreakingSpace::apply() {
  Text* t = m_text.get();
  if (!t || t->text().find(' ') == std::string::npos) return;
  // Setting the text marks the geometry dirty again; that run finds no space to replace.
  t->setText(replaceSpaces(t->text(), t->supportRichText()));
}

void TextNonBreakingSpace::Awake() {
  Text* t = GetComponent<Text>();
  if (!t) {
    Log::error(msg::format(msg::kTextComponentMissing, {"TextNonBreakingSpace", gameObject()->name()}));
    return;
  }
  m_text = t;
  m_callback = t->RegisterDirtyVerticesCallback([this] { apply(); });
  apply();
}

void TextNonBreakingSpace::OnDestroy() {
  if (Text* t = m_text.get(); t && m_callback) t->UnregisterDirtyVerticesCallback(m_callback);
  m_callback = 0;
}

void TextNonBreakingSpace::registerType() {
  Reflect<TextNonBreakingSpace>();
}

}  // namespace korva::host
