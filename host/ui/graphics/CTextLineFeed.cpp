/*
 * Rescans the text each frame, so text assigned later is converted too, and sets it only when an
 * escape was found.
 */
#include "host/ui/graphics/CTextLineFeed.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Text.h"

namespace korva::host {

void CTextLineFeed::Update() {
  Text* t = GetComponent<Text>();
  if (!t) return;
  const std::string& s = t->text();
  size_t at = s.find("\\n");
  if (at == std::string::npos) return;
  std::string out(s, 0, at);
  // Copying resumes at the first match; both characters of an escape are consumed, so four
  // characters can become three.
  for (; at < s.size(); ++at) {
    if (s[at] == '\\' && at + 1 < s.size() && s[at + 1] == 'n') {
      out += '\n';
      ++at;
    } else {
      out += s[at];
    }
  }
  t->setText(std::move(out));
}

void CTextLineFeed::registerType() {
  Reflect<CTextLineFeed>();
}

}  // namespace korva::host
