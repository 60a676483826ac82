#include "host/ui/graphics/TextSpacing.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/scene/Reflection.h"
#include "host/Messages.h"

namespace korva::host {

TextSpacing::HorizontalAligmentType TextSpacing::alignmentOf(TextAnchor anchor) {
  switch (anchor) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
      return HorizontalAligmentType::Left;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      return HorizontalAligmentType::Center;
    default:
      return HorizontalAligmentType::Right;
  }
}

void TextSpacing::ModifyMesh(VertexHelper& vh) {
  if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
  Text* text = GetComponent<Text>();
  if (!text) {
    Log::info(msg::kSpacingNoText);
    return;
  }
  const HorizontalAligmentType align = alignmentOf(text->alignment());
  // The layout the stream was just made from: one quad per UTF-16 unit of the drawn string.
  const TextGenerator& layout = text->cachedTextGenerator();
  const auto& chars = layout.characters();
  const auto& lines = layout.lines();
  const int units = int(chars.size());
  const auto& idx = vh.indices();
  const auto& verts = vh.vertices();
  if (units == 0 || idx.size() < size_t(units) * 6) return;
  // A character shows when its quad has area; spaces, breaks and markup have none.
  auto shows = [&](int u) {
    const Vector3& a = verts[idx[size_t(6 * u)]].position;
    const Vector3& c = verts[idx[size_t(6 * u + 2)]].position;
    return a.x != c.x && a.y != c.y;
  };

  m_unitShift.assign(size_t(units), 0.f);
  for (size_t li = 0; li < lines.size(); ++li) {
    const int first = std::clamp(lines[li].startCharIdx, 0, units);
    const int end = li + 1 < lines.size() ? std::clamp(lines[li + 1].startCharIdx, first, units) : units;
    Line line(6 * first, end - first);
    // Steps: the characters before it on the line that move the pen.
    int step = 0, lastShown = -1;
    for (int u = first; u < end; ++u) {
      m_unitShift[size_t(u)] = float(step);
      if (chars[size_t(u)].charWidth > 0) {
        if (shows(u)) lastShown = step;
        ++step;
      }
    }
    if (lastShown < 0) lastShown = step - 1;
    const float anchor = align == HorizontalAligmentType::Left    ? 0.f
                         : align == HorizontalAligmentType::Right ? float(lastShown)
                                                                  : float(lastShown) / 2;
    for (int j = line.StartVertexIndex(); j <= line.EndVertexIndex(); j += 6) {
      float& shift = m_unitShift[size_t(j / 6)];
      shift = spacing * (shift - anchor);
    }
  }

  // Every copy of the text's quads in the stream (effects before this one may repeat them) moves alike;
  // a vertex is found through the triangles, whatever layout of vertices the stream has.
  const size_t perCopy = size_t(units) * 6;
  m_vertexShift.assign(verts.size(), 0.f);
  const size_t whole = idx.size() / perCopy * perCopy;
  for (size_t j = 0; j < whole; ++j) m_vertexShift[idx[j]] = m_unitShift[(j % perCopy) / 6];
  auto& out = vh.vertices();
  for (size_t v = 0; v < out.size(); ++v) out[v].position.x += m_vertexShift[v];
}

void TextSpacing::registerType() {
  Reflect<TextSpacing>();
}

}  // namespace korva::host
