/*
 * Keeps a list of live cameras and converts between world space and screen pixels. Construction
 * adds a camera to the list, and main and allCameras filter it by enabled state at each call. The
 * conversions build on one another: viewport and target size give pixelRect, which gives the
 * default aspect and so the projection. The matrices are rebuilt on each call, so a moved
 * transform takes effect at once.
 */
#include "engine/core/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace korva {

namespace {
// Every live camera in creation order; never freed, as cameras may be freed at process exit.
std::vector<Camera*>& cameras() {
  static auto* list = new std::vector<Camera*>();
  return *list;
}

void forget(Camera* c) {
  auto& list = cameras();
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}
}  // namespace

Camera::Camera() {
  cameras().push_back(this);
}

Camera::~Camera() {
  forget(this);
}

// A destroyed camera leaves the list here without waiting for its destructor, whose own forget
// then finds nothing to erase.
void Camera::onDestroyObject() {
  forget(this);
  Behaviour::onDestroyObject();
}

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : cameras()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->gameObject()->tag() == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : cameras())
    if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

Rect Camera::pixelRect() const {
  auto [w, h] = targetPixelSize();
  return {m_viewport.x * w, m_viewport.y * h, m_viewport.width * w, m_viewport.height * h};
}

void Camera::setPixelRect(Rect r) {
  auto [w, h] = targetPixelSize();
  m_viewport = {r.x / w, r.y / h, r.width / w, r.height / h};
}

int Camera::pixelWidth() const {
  return static_cast<int>(std::lround(pixelRect().width));
}

int Camera::pixelHeight() const {
  return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
  if (m_aspect > 0) return m_aspect;
  Rect px = pixelRect();
  return px.height > 0 ? px.width / px.height : 1.f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  Transform* t = transform();
  Vector3 pos = t ? t->position() : Vector3{};
  Quaternion inv = t ? t->rotation().inverse() : Quaternion{};
  // The inverse of the transform without its scale: a point p goes to inv * (p - pos), which is
  // inv * p - inv * pos, hence the translation.
  Matrix4x4 m = Matrix4x4::TRS(-(inv * pos), inv, {1, 1, 1});
  // Camera space looks down -z while the transform looks along +z.
  for (int col = 0; col < 4; ++col) m.at(2, col) = -m.at(2, col);
  return m;
}

Matrix4x4 Camera::projectionMatrix() const {
  float a = aspect();
  if (m_orthographic)
    return Matrix4x4::Ortho(-m_orthographicSize * a, m_orthographicSize * a, -m_orthographicSize,
                            m_orthographicSize, m_near, m_far);
  return Matrix4x4::Perspective(m_fieldOfView, a, m_near, m_far);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector4 view = worldToCameraMatrix() * Vector4{world.x, world.y, world.z, 1};
  Vector4 clip = projectionMatrix() * view;
  float w = clip.w != 0 ? clip.w : 1.f;
  Rect px = pixelRect();
  // Maps -1..1 onto the pixel rect: with x 0 and width 800, clip.x / w = 0.5 gives 1.5 * 0.5 * 800
  // = 600. The view z is negative in front of the camera, so its sign is flipped.
  return {px.x + (clip.x / w + 1) * 0.5f * px.width, px.y + (clip.y / w + 1) * 0.5f * px.height, -view.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Rect px = pixelRect();
  float nx = px.width != 0 ? (screen.x - px.x) / px.width * 2 - 1 : 0;
  float ny = px.height != 0 ? (screen.y - px.y) / px.height * 2 - 1 : 0;
  // Half the view's height at this depth: fixed when orthographic, growing with z in perspective,
  // where 60 degrees at z = 10 gives 10 * tan(30 degrees), about 5.77.
  float halfH = m_orthographic ? m_orthographicSize : screen.z * std::tan(m_fieldOfView * kDeg2Rad / 2);
  float halfW = halfH * aspect();
  Transform* t = transform();
  Vector3 local{nx * halfW, ny * halfH, screen.z};
  return t ? t->position() + t->rotation() * local : local;
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
  Vector3 origin = ScreenToWorldPoint({screen.x, screen.y, m_near});
  Transform* t = transform();
  Vector3 forward = t ? t->rotation() * Vector3{0, 0, 1} : Vector3{0, 0, 1};
  if (m_orthographic) return {origin, forward};
  Vector3 eye = t ? t->position() : Vector3{};
  // Perspective rays fan out from the eye. This needs a near distance above 0: at 0 the origin is
  // the eye itself and the difference has no direction.
  return {origin, (origin - eye).normalized()};
}

}  // namespace korva
