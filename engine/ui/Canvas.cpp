/*
 * Ties a canvas to the UI system and works out where its rect sits and how its space reaches clip
 * space. Enabling registers the canvas, and disabling or destroying it takes it off again. Mode
 * and camera come from the outermost enabled canvas, found by walking the parents on each call, so
 * a changed hierarchy needs no refresh here. placeRoot writes the transform that canvasToClip
 * reads, so it has to run first for the matrix to match the current screen.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RaycastTargets.h"
#include "engine/ui/UISystem.h"

namespace korva {

Canvas::Canvas() = default;

Canvas::~Canvas() {
  UISystem::removeCanvas(this);
}

void Canvas::onDestroyObject() {
  UISystem::removeCanvas(this);
  Behaviour::onDestroyObject();
}

int Canvas::sortingLayerValue() const {
  return SortingLayer::GetLayerValueFromName(m_SortingLayerName);
}

void Canvas::setOverrideSorting(bool v) {
  m_OverrideSorting = v;
  // The flag decides whether a nested canvas owns a draw list, so both the canvas order and the
  // raycast targets depend on it.
  UISystem::markCanvasesDirty();
  RaycastTargets::markDirty();
}

void Canvas::setRenderMode(RenderMode m) {
  m_RenderMode = m;
  UISystem::markCanvasesDirty();
  RaycastTargets::markDirty();
}

void Canvas::OnEnable() {
  UISystem::addCanvas(this);
}

void Canvas::OnDisable() {
  UISystem::removeCanvas(this);
  m_list.clear();
  m_batch.reset();
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  // Keeps climbing after a match, so the last one found, the outermost, wins; disabled canvases
  // are skipped.
  for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) root = c;
  return root;
}

const Camera* Canvas::drawCamera() const {
  const Canvas* root = rootCanvas();
  switch (root->m_RenderMode) {
    case RenderMode::ScreenSpaceOverlay:
      return nullptr;
    case RenderMode::ScreenSpaceCamera:
      return root->m_Camera.get();
    case RenderMode::WorldSpace:
      return root->m_Camera ? root->m_Camera.get() : Camera::main();
  }
  return nullptr;
}

Matrix4x4 Canvas::canvasToClip() const {
  const Canvas* root = rootCanvas();
  Matrix4x4 toWorld = root->transform()->localToWorldMatrix();
  const Camera* cam = drawCamera();
  // A camera-mode canvas with no camera also lands here, matching placeRoot, which lays it out in
  // screen pixels too.
  if (!cam) {
    float w = float(Screen::width()), h = float(Screen::height());
    return Matrix4x4::Ortho(0, w, 0, h, -10000, 10000) * toWorld;
  }
  return cam->projectionMatrix() * cam->worldToCameraMatrix() * toWorld;
}

void Canvas::placeRoot() {
  auto* rt = objectCast<RectTransform>(transform());
  if (!rt) return;
  Vector2 screen{float(Screen::width()), float(Screen::height())};
  // Runs before the scale is read below, and before the world-space return, so world canvases take
  // the scaler's values too.
  if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled()) {
    setScaleFactor(scaler->scaleFor(screen));
    m_ReferencePixelsPerUnit = scaler->referencePixelsPerUnit();
  }
  const Camera* cam = m_RenderMode == RenderMode::ScreenSpaceCamera ? m_Camera.get() : nullptr;
  if (m_RenderMode == RenderMode::WorldSpace) return;  // a world canvas keeps the rect it was given
  float s = m_ScaleFactor;
  // At 1920x1080 and scale 2 the rect is 960x540; scaled by 2 around (960, 540), it covers exactly
  // the screen's pixels.
  Vector2 size = screen / s;
  if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->setPivot({0.5f, 0.5f});
  if (rt->sizeDelta() != size) rt->setSizeDelta(size);
  if (!cam) {
    // Overlay: one canvas unit is 1/scale screen pixels; the canvas's world space is the screen's pixels.
    Vector3 at{screen.x / 2, screen.y / 2, 0};
    if (rt->position() != at) rt->setPosition(at);
    if (rt->rotation() != Quaternion::identity()) rt->setRotation(Quaternion::identity());
    if (rt->localScale() != Vector3{s, s, s}) rt->setLocalScale({s, s, s});
    return;
  }
  // In front of the camera at the plane distance, scaled so that the rect fills the camera's view.
  float d = m_PlaneDistance;
  float viewHeight = cam->orthographic() ? 2 * cam->orthographicSize()
                                         : 2 * d * std::tan(cam->fieldOfView() * 0.5f * kDeg2Rad);
  Rect pr = cam->pixelRect();
  // With a 60 degree view at distance 100, the view is about 115.5 units high, or 0.107 per pixel
  // over 1080 pixels. An empty camera rect falls back to the screen height, avoiding a division by
  // zero.
  float worldPerPixel = viewHeight / (pr.height > 0 ? pr.height : screen.y);
  float k = worldPerPixel * s;
  Transform* ct = cam->transform();
  Vector3 at = ct->position() + ct->rotation() * Vector3{0, 0, d};
  if (rt->position() != at) rt->setPosition(at);
  if (rt->rotation() != ct->rotation()) rt->setRotation(ct->rotation());
  if (rt->localScale() != Vector3{k, k, k}) rt->setLocalScale({k, k, k});
}

}  // namespace korva
