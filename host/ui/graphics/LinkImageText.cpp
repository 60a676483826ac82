#include "host/ui/graphics/LinkImageText.h"

#include <algorithm>
#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/scene/Reflection.h"
#include "host/assets/CAssetManager.h"
#include "host/ui/graphics/MarkupPattern.h"

namespace korva::host {

namespace {
// The atlas inline images come from when no loader is set.
constexpr std::string_view kEmojiAtlas = "Textures/ui/UIEmojis.png";

// Scratch of the link conversion, shared by every instance (main thread only).
std::string& textBuilder() {
  static std::string s;
  return s;
}

// An inline image's size: a number, or a percentage of the font size (as the layout reads it too).
float readSize(std::string_view v, int fontSize) {
  bool percent = !v.empty() && v.back() == '%';
  if (percent) v.remove_suffix(1);
  float size = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), size);
  if (r.ec != std::errc()) return 0;
  return percent ? size / 100 * float(fontSize) : size;
}
}  // namespace

LinkImageText::SpriteLoader& LinkImageText::loader() {
  static SpriteLoader fn;
  return fn;
}

std::string LinkImageText::GetOutputText(const std::string& outputText) {
  std::string repaired;
  std::string_view text = validUtf8(outputText, repaired);
  std::string& out = textBuilder();
  out.clear();
  m_HrefInfos.clear();
  int units = 0;  // UTF-16 units in the builder
  size_t last = 0;
  MarkupMatch m;
  for (size_t from = 0; hrefPattern().find(text, from, m); from = m.end) {
    std::string_view before = text.substr(last, m.begin - last);
    out += before;
    out += "<color=blue>";
    units += utf16Units(before) + 12;
    // The range covers exactly the link text's quads: after the colour tag, before its end tag.
    int length = utf16Units(m.group[2]);
    m_HrefInfos.push_back({units * 4, (units + length - 1) * 4 + 3, std::string(m.group[1]), {}});
    out += m.group[2];
    out += "</color>";
    units += length + 8;
    last = m.end;
  }
  out += text.substr(last);
  return out;
}

void LinkImageText::SetVerticesDirty() {
  Text::SetVerticesDirty();
  updateInlineImages();
}

Image* LinkImageText::makeInlineImage() {
  GameObject* go = GameObject::Create(kInlineImageName, GameObject::TransformKind::Rect);
  go->setLayer(gameObject()->layer());
  Transform* t = go->transform();
  t->SetParent(rectTransform(), false);
  t->setLocalPosition({0, 0, 0});
  t->setLocalRotation({});
  t->setLocalScale({1, 1, 1});
  return go->AddComponent<Image>();
}

void LinkImageText::updateInlineImages() {
  m_OutputText = GetOutputText(text());
  m_ImagesVertexIndex.clear();
  size_t matched = 0;
  int units = 0;
  size_t counted = 0;
  MarkupMatch m;
  for (size_t from = 0; imagePattern().find(m_OutputText, from, m); from = m.end) {
    units += utf16Units(std::string_view(m_OutputText).substr(counted, m.begin - counted));
    counted = m.begin;
    m_ImagesVertexIndex.push_back(4 * units + 3);
    std::erase_if(m_ImagesPool, [](const Ref<Image>& img) { return !img; });
    // Only the images this text made (they keep their name through a clone) join the pool.
    if (m_ImagesPool.empty())
      for (Transform* child : transform()->children())
        if (child->gameObject()->name() == kInlineImageName)
          if (auto* img = child->gameObject()->GetComponent<Image>()) m_ImagesPool.emplace_back(img);
    if (m_ImagesVertexIndex.size() > m_ImagesPool.size()) m_ImagesPool.emplace_back(makeInlineImage());
    std::string name(m.group[1]);
    float size = readSize(m.group[2], fontSize());
    Image* img = m_ImagesPool[m_ImagesVertexIndex.size() - 1].get();
    if (!img->sprite() || img->sprite()->name() != name) {
      const SpriteLoader& load = loader();
      img->setSprite(load ? load(name) : CAssetManager::GetAssetSprite(name, kEmojiAtlas));
    }
    if (RectTransform* rt = img->rectTransform()) rt->setSizeDelta({size, size});
    img->setEnabled(true);
    img->setRaycastTarget(false);
    ++matched;
  }
  for (size_t i = matched; i < m_ImagesPool.size(); ++i)
    if (Image* img = m_ImagesPool[i].get()) img->setEnabled(false);
}

void LinkImageText::OnPopulateMesh(VertexHelper& vh) {
  Text::OnPopulateMesh(vh);
  auto& verts = vh.vertices();
  const int count = vh.currentVertCount();
  RectTransform* self = rectTransform();
  for (size_t i = 0; i < m_ImagesVertexIndex.size() && i < m_ImagesPool.size(); ++i) {
    const int e = m_ImagesVertexIndex[i];
    Image* img = m_ImagesPool[i].get();
    RectTransform* rt = img ? img->rectTransform() : nullptr;
    if (e >= count || !rt || !self) continue;
    // The image's pivot goes to the box's bottom-left corner plus half its width and a quarter of its
    // height, in the text's local space (the anchors' reference point taken out).
    Vector2 s = rt->sizeDelta();
    Vector3 p = verts[size_t(e)].position;
    Rect parent = self->rect();
    Vector2 anchor = Vector2::Scale(
        rt->anchorMin() + Vector2::Scale(rt->anchorMax() - rt->anchorMin(), rt->pivot()), parent.size());
    rt->setAnchoredPosition(Vector2{p.x + s.x * 0.5f, p.y + s.y * 0.25f} - (parent.position() + anchor));
    // The box's quad collapses onto its first corner.
    StreamVertex collapsed = verts[size_t(e)];
    collapsed.position = verts[size_t(e - 3)].position;
    verts[size_t(e)] = verts[size_t(e - 1)] = verts[size_t(e - 2)] = collapsed;
  }
  m_ImagesVertexIndex.clear();
  measureLinks(vh);
}

void LinkImageText::measureLinks(const VertexHelper& vh) {
  const auto& verts = vh.vertices();
  const int count = vh.currentVertCount();
  const auto& lines = cachedTextGenerator().lines();
  for (HrefInfo& info : m_HrefInfos) {
    info.boxes.clear();
    // An empty link text has no quads and takes no clicks.
    if (info.startIndex >= count || info.endIndex < info.startIndex) continue;
    // A new line starts a new box, whatever the alignment puts where.
    size_t line = 0;
    auto lineOf = [&](int vertex) {
      while (line + 1 < lines.size() && lines[line + 1].startCharIdx * 4 <= vertex) ++line;
      return line;
    };
    Vector3 p = verts[size_t(info.startIndex)].position;
    float x0 = p.x, y0 = p.y, x1 = p.x, y1 = p.y;
    size_t boxLine = lineOf(info.startIndex);
    for (int i = info.startIndex; i < info.endIndex && i < count; ++i) {
      p = verts[size_t(i)].position;
      if (size_t l = lineOf(i); l != boxLine) {
        info.boxes.push_back({x0, y0, x1 - x0, y1 - y0});
        x0 = x1 = p.x, y0 = y1 = p.y;
        boxLine = l;
        continue;
      }
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    info.boxes.push_back({x0, y0, x1 - x0, y1 - y0});
  }
}

void LinkImageText::OnPointerClick(PointerEventData& e) {
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), e.pressPosition,
                                                                e.pointerPressRaycast.eventCamera, local))
    return;
  for (const HrefInfo& info : m_HrefInfos)
    for (const Rect& box : info.boxes)
      if (box.Contains(local)) {
        if (m_OnHrefClick) m_OnHrefClick(info.name);
        return;
      }
}

void LinkImageText::registerType() {
  Reflect<LinkImageText>();
}

}  // namespace korva::host
