/*
 * Turns a string and its style into quads for the UI mesh. Setters mark the graphic dirty;
 * OnPopulateMesh then gathers the settings, has the generator lay the string out and copies its
 * vertices. The font and atlas generation of that layout are remembered, so that atlasStale can
 * tell when its texture coordinates no longer match the atlas.
 */
#include "engine/ui/Text.h"

#include "engine/assets/FontAtlas.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"

namespace korva {

Text::Text() = default;

// Unregisters here as well as in OnDisable, so UISystem keeps no pointer to a destroyed text.
Text::~Text() {
  UISystem::removeText(this);
}

void Text::setText(std::string text) {
  if (text == m_Text) return;
  m_Text = std::move(text);
  SetVerticesDirty();
}

void Text::setFont(Font* f) {
  if (m_Font.get() == f) return;
  m_Font = f;
  // The font also decides mainTexture, so more than the vertices is out of date.
  SetAllDirty();
}

Font* Text::activeFont() const {
  return m_Font ? m_Font.get() : Font::defaultFont();
}

Texture2D* Text::mainTexture() const {
  Font* f = activeFont();
  return f ? f->atlas().texture() : Graphic::mainTexture();
}

void Text::OnEnable() {
  UISystem::addText(this);
  Graphic::OnEnable();
}

void Text::OnDisable() {
  UISystem::removeText(this);
  Graphic::OnDisable();
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
  TextGenerationSettings s;
  s.font = activeFont();
  s.fontSize = m_FontSize;
  s.fontStyle = m_FontStyle;
  s.lineSpacing = m_LineSpacing;
  s.richText = m_RichText;
  s.textAnchor = m_Alignment;
  s.horizontalOverflow = m_HorizontalOverflow;
  s.verticalOverflow = m_VerticalOverflow;
  s.resizeTextForBestFit = m_BestFit;
  s.resizeTextMinSize = m_MinSize;
  s.resizeTextMaxSize = m_MaxSize;
  s.color = drawnColor();
  s.generationExtents = extents;
  if (RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
  if (Canvas* c = canvas()) s.scaleFactor = c->rootCanvas()->scaleFactor();
  return s;
}

float Text::preferredWidth() {
  // Zero extents do no harm: the generator measures with wrapping, truncation and best fit off, in
  // a temporary generator that leaves the cached layout alone.
  return m_generator.GetPreferredWidth(drawnText(), GetGenerationSettings({0, 0}));
}

float Text::preferredHeight() {
  return m_generator.GetPreferredHeight(drawnText(),
                                        GetGenerationSettings({GetPixelAdjustedRect().width, 0}));
}

int Text::RegisterDirtyVerticesCallback(std::function<void()> fn) {
  m_dirtyCallbacks.emplace_back(m_nextCallback, std::move(fn));
  return m_nextCallback++;
}

void Text::UnregisterDirtyVerticesCallback(int id) {
  std::erase_if(m_dirtyCallbacks, [id](const auto& c) { return c.first == id; });
}

void Text::SetVerticesDirty() {
  Graphic::SetVerticesDirty();
  // A callback that sets the text again marks the geometry dirty again; that inner call runs no callbacks.
  if (m_inCallbacks || m_dirtyCallbacks.empty()) return;
  m_inCallbacks = true;
  // Iterates over a copy, so a callback may register or unregister others; one removed during the
  // loop still runs this time.
  auto callbacks = m_dirtyCallbacks;
  for (auto& [id, fn] : callbacks) fn();
  m_inCallbacks = false;
}

bool Text::atlasStale() const {
  const Font* f = m_laidOutFont;
  // The remembered font is a raw pointer, so it is dereferenced only once it matches the active
  // font.
  return f && f == activeFont() && m_laidOutGeneration != f->atlas().generation();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  Font* f = activeFont();
  Rect r = GetPixelAdjustedRect();
  m_laidOutFont = f;
  if (!f || !m_generator.Populate(drawnText(), GetGenerationSettings(r.size()))) return;
  f->atlas().apply();
  // Read after Populate, which can itself change the generation by adding glyphs; an earlier
  // reading would make this layout look stale at once.
  m_laidOutGeneration = f->atlas().generation();
  // The generator lays out relative to the pivot; the rect's local space has its origin there too.
  const auto& verts = m_generator.verts();
  vh.vertices().reserve(verts.size());
  for (size_t i = 0; i + 3 < verts.size(); i += 4) {
    int start = vh.currentVertCount();
    for (size_t q = 0; q < 4; ++q) vh.AddVert(verts[i + q]);
    // Corners run clockwise from the top left, so the two triangles share the diagonal from start
    // to start + 2.
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
  }
}

}  // namespace korva
