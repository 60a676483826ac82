/*
 * Turns a graphic's settings and rect into a mesh and answers whether a screen point lies on it.
 * Setters and the rect listener mark geometry or canvases dirty, and changed geometry is queued
 * with UISystem until Rebuild fills the mesh, lets the effects alter it and raises the version.
 * RaycastTargets is told separately: of the whole set when a graphic comes, goes or is switched on
 * or off, and of the single graphic when its rect or padding changes.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RaycastTargets.h"
#include "engine/ui/UISystem.h"

namespace korva {

// Raycasts gather every graphic under a canvas, enabled or not: each one made or destroyed changes them.
Graphic::Graphic() {
  RaycastTargets::markDirty();
}

Graphic::~Graphic() {
  UISystem::forget(this);
  RaycastTargets::markDirty();
}

void Graphic::onDestroyObject() {
  // The listener captures this graphic, so it must come off a rect that outlives it. A rect
  // already destroyed is not touched.
  if (m_watchedRect && !m_watchedRect->isDestroyed())
    m_watchedRect->removeRectChangedListener(m_rectListener);
  m_watchedRect = nullptr;
  UISystem::forget(this);
  RaycastTargets::markDirty();
  Behaviour::onDestroyObject();
}

void Graphic::setColor(Color c) {
  if (c == m_Color) return;
  m_Color = c;
  SetVerticesDirty();
}

void Graphic::setTint(Color tint) {
  if (tint == m_tint) return;
  m_tint = tint;
  SetVerticesDirty();
}

void Graphic::setMaterial(Material* m) {
  if (m_Material.get() == m) return;
  m_Material = m;
  SetMaterialDirty();
}

void Graphic::setRaycastPadding(Vector4 p) {
  if (p == m_RaycastPadding) return;
  m_RaycastPadding = p;
  RaycastTargets::markChanged(this);
}

void Graphic::setMaskable(bool v) {
  if (v == m_Maskable) return;
  m_Maskable = v;
  SetMaterialDirty();
}

Texture2D* Graphic::mainTexture() const {
  Material* m = material() ? material() : defaultMaterial();
  return m ? m->mainTexture() : nullptr;
}

RectTransform* Graphic::rectTransform() const {
  return objectCast<RectTransform>(transform());
}

Canvas* Graphic::canvas() const {
  // The walk starts at the graphic's own object and passes over disabled canvases, so an enabled
  // one further up takes their place.
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return c;
  return nullptr;
}

Rect Graphic::GetPixelAdjustedRect() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->rect() : Rect{};
}

void Graphic::SetVerticesDirty() {
  m_verticesDirty = true;
  UISystem::queueRebuild(this);
}

void Graphic::SetMaterialDirty() {
  UISystem::markCanvasesDirty();
}

void Graphic::SetLayoutDirty() {
  SetVerticesDirty();
}

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::watchRect() {
  RectTransform* rt = rectTransform();
  // This runs on every enable and rebuild; returning for the same rect keeps a second listener
  // from being added.
  if (rt == m_watchedRect) return;
  if (m_watchedRect && !m_watchedRect->isDestroyed())
    m_watchedRect->removeRectChangedListener(m_rectListener);
  m_watchedRect = rt;
  if (rt)
    m_rectListener = rt->addRectChangedListener([this](RectTransform&) {
      SetVerticesDirty();
      RaycastTargets::markChanged(this);
    });
}

void Graphic::OnEnable() {
  watchRect();
  SetAllDirty();
  RaycastTargets::markDirty();
}

void Graphic::OnDisable() {
  // The mesh is kept while disabled, and OnEnable marks it dirty again.
  UISystem::markCanvasesDirty();
  RaycastTargets::markDirty();
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  Rect r = GetPixelAdjustedRect();
  Color32 c = color32();
  vh.AddRect(r, c);
}

void Graphic::Rebuild() {
  watchRect();
  m_mesh.Clear();
  Rect r = GetPixelAdjustedRect();
  // A rect without area (or with a broken size) draws nothing: every fill and slice divides by its size.
  bool drawable = std::isfinite(r.width) && std::isfinite(r.height) &&
                  ((r.width > 0 && r.height > 0) || (drawsWithoutArea() && r.width >= 0 && r.height >= 0));
  // When this is skipped the mesh stays empty, but the effects below still run on it.
  if (drawable) OnPopulateMesh(m_mesh);
  if (GameObject* go = gameObject())
    for (Component* c : go->components())
      if (auto* e = objectCast<BaseMeshEffect>(c); e && e->isActiveAndEnabled()) e->ModifyMesh(m_mesh);
  // An effect or subclass may leave triangles that name missing vertices: drop them, never draw them.
  auto& idx = m_mesh.indices();
  // Cutting to whole triangles, such as 8 indices to 6, keeps i + 2 in range below.
  idx.resize(idx.size() - idx.size() % 3);
  uint32_t n = uint32_t(m_mesh.currentVertCount());
  size_t out = 0;
  for (size_t i = 0; i < idx.size(); i += 3)
    if (idx[i] < n && idx[i + 1] < n && idx[i + 2] < n) {
      // Kept triangles move down in place, which is sound because out never passes i. With 4
      // vertices, indices 0 1 2 2 3 4 shrink to 0 1 2, since 4 names no vertex.
      idx[out++] = idx[i];
      idx[out++] = idx[i + 1];
      idx[out++] = idx[i + 2];
    }
  idx.resize(out);
  m_meshBounds = {};
  if (!m_mesh.vertices().empty()) {
    // Starting from the first vertex rather than zero keeps the origin out of the bounds when the
    // mesh lies away from it.
    Vector3 lo = m_mesh.vertices()[0].position, hi = lo;
    for (const StreamVertex& v : m_mesh.vertices()) {
      lo.x = std::min(lo.x, v.position.x), lo.y = std::min(lo.y, v.position.y);
      hi.x = std::max(hi.x, v.position.x), hi.y = std::max(hi.y, v.position.y);
    }
    m_meshBounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  m_verticesDirty = false;
  ++m_meshVersion;
}

bool Graphic::IsPointInside(Vector2 screenPoint, const Camera* eventCamera) const {
  RectTransform* rt = rectTransform();
  if (!rt) return false;
  // A rect scaled to nothing in either direction covers no point (its matrix has no inverse).
  Matrix4x4 m = rt->localToWorldMatrix();
  if (Vector3::Cross({m.m[0], m.m[1], m.m[2]}, {m.m[4], m.m[5], m.m[6]}) == Vector3{}) return false;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screenPoint, eventCamera, local))
    return false;
  Rect r = rt->rect();
  Vector4 p = m_RaycastPadding;
  // Positive padding shrinks the area and the edges count as inside: with x from 0 to 100, left 10
  // and right -5 accept 10 to 105.
  return local.x >= r.xMin() + p.x && local.x <= r.xMax() - p.z && local.y >= r.yMin() + p.y &&
         local.y <= r.yMax() - p.w;
}

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
  if (!isActiveAndEnabled() || !m_RaycastTarget) return false;
  if (!CanvasGroup::GroupBlocksRaycasts(gameObject())) return false;
  return IsPointInside(screenPoint, eventCamera);
}

Graphic* BaseMeshEffect::graphic() const {
  return GetComponent<Graphic>();
}

// An effect acts only during a rebuild, so switching it on or off has to queue one.
void BaseMeshEffect::OnEnable() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace korva
