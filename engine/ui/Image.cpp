/*
 * Setters ignore an unchanged value; otherwise they store it and mark the mesh, the material or
 * both as out of date. The drawn sprite is the override if there is one, and texture, border and
 * preferred size all follow from it. Native sizing turns sprite pixels into canvas units, while a
 * raw image scales its texture's size by its UV rect.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"

namespace korva {

Image::Image() = default;

void Image::setSprite(Sprite* s) {
  if (m_Sprite.get() == s) return;
  // Taken before the assignment so the two can be compared: sprites sharing one texture, or a
  // change hidden behind an override, leave the material alone.
  Texture2D* before = mainTexture();
  m_Sprite = s;
  SetVerticesDirty();
  if (mainTexture() != before) SetMaterialDirty();
}

void Image::setOverrideSprite(Sprite* s) {
  if (m_OverrideSprite.get() == s) return;
  m_OverrideSprite = s;
  SetAllDirty();
}

void Image::setFillAmount(float a) {
  // Clamping before the comparison means that setting 1.5 on a full image changes nothing and
  // rebuilds nothing.
  a = std::clamp(a, 0.f, 1.f);
  if (a == m_FillAmount) return;
  m_FillAmount = a;
  SetVerticesDirty();
}

// A sprite at 200 on a canvas whose reference is 100 gives 2, so 64 pixels measure 32 units. The
// result is always above zero, because callers divide by it.
float Image::pixelsPerUnit() const {
  float spritePpu = activeSprite() ? activeSprite()->pixelsPerUnit() : 100;
  Canvas* c = canvas();
  float ref = c ? c->referencePixelsPerUnit() : 100;
  float ppu = ref > 0 ? spritePpu / ref : 1;
  return ppu > 0 ? ppu : 1;
}

bool Image::hasBorder() const {
  Sprite* s = activeSprite();
  if (!s) return false;
  Vector4 b = s->border();
  return b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0;
}

float Image::preferredWidth() const {
  Sprite* s = activeSprite();
  return s ? s->rect().width / pixelsPerUnit() : 0;
}

float Image::preferredHeight() const {
  Sprite* s = activeSprite();
  return s ? s->rect().height / pixelsPerUnit() : 0;
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !activeSprite()) return;
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, preferredWidth());
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, preferredHeight());
  SetVerticesDirty();
}

Texture2D* Image::mainTexture() const {
  if (Sprite* s = activeSprite(); s && s->texture()) return s->texture();
  return Graphic::mainTexture();
}

void RawImage::setTexture(Texture2D* t) {
  if (m_Texture.get() == t) return;
  m_Texture = t;
  SetVerticesDirty();
  SetMaterialDirty();
}

void RawImage::setUVRect(Rect r) {
  if (r == m_UVRect) return;
  m_UVRect = r;
  SetVerticesDirty();
}

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  Texture2D* t = texture();
  if (!rt || !t) return;
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, t->width() * m_UVRect.width);
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, t->height() * m_UVRect.height);
  SetVerticesDirty();
}

Texture2D* RawImage::mainTexture() const {
  return m_Texture ? m_Texture.get() : Graphic::mainTexture();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  Rect r = GetPixelAdjustedRect();
  Rect uv = m_UVRect;
  Color32 c = color32();
  vh.AddRect(r, c, uv);
}

}  // namespace korva
