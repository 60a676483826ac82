/*
 * Computes a circle around the target in the canvas's local coordinates and animates the material
 * towards it. RefreshMask sets the centre, the final radius and the wide starting radius; Update
 * then eases the current radius down and rewrites only "_Slider". Both radii are 0 until
 * RefreshMask has run, so Update has nothing to move before that.
 */
#include "host/ui/graphics/CircleGuidanceMask.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/assets/Material.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Time.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "host/Messages.h"
#include "host/ui/graphics/UIUtils.h"

namespace korva::host {

namespace {
float distance(Vector2 a, Vector2 b) {
  return (a - b).magnitude();
}
}  // namespace

Vector2 CircleGuidanceMask::WorldToCanvasPos(const Canvas* canvas, Vector3 world) {
  Vector2 local;
  UIUtils::WorldToCanvasPoint(canvas, world, local);
  return local;
}

void CircleGuidanceMask::RefreshMask() {
  // Throws, so the code after each check can use the pointer it tested.
  auto fail = [this](const std::string& why) {
    throw std::runtime_error(msg::format(msg::kRefreshMask, {gameObject() ? gameObject()->name() : "", why}));
  };
  GameObject* root = GameObject::Find("Canvas");
  if (!root) fail("no active object is named 'Canvas'");
  canvas = root->GetComponent<Canvas>();
  if (!canvas) fail("the object 'Canvas' has no canvas");
  RectTransform* t = target.get();
  if (!t) fail("its target is not set");
  t->GetWorldCorners(_corners);
  const Vector3 bl = _corners[0], tr = _corners[2];
  // Half the diagonal puts the circle through the rectangle's corners: a 300 by 400 target gives a
  // radius of 250.
  _radius = 0.5f * distance(WorldToCanvasPos(canvas.get(), bl), WorldToCanvasPos(canvas.get(), tr));
  // The middle of the diagonal: the rect's centre also when the target is turned or stands in depth.
  Vector2 c = WorldToCanvasPos(canvas.get(), (bl + tr) * 0.5f);
  Graphic* image = GetComponent<Graphic>();
  if (!image) fail("its object has no image");
  _material = image->material();
  if (!_material) fail("its image has no material (it needs one whose shader reads _Center and _Slider)");
  _material->SetVector("_Center", {c.x, c.y, 0, 0});
  if (auto* rect = objectCast<RectTransform>(canvas->transform())) {
    // Reuses the corner buffer, which is possible because the target's corners were already copied
    // into bl and tr.
    rect->GetWorldCorners(_corners);
    // Finds the canvas corner farthest from the centre: 500 for an 800 by 600 canvas with the
    // target in its middle. The maximum includes the present radius, so a repeated refresh never
    // starts smaller than the circle already shown.
    for (const Vector3& corner : _corners)
      _currentRadius = std::max(_currentRadius, distance(WorldToCanvasPos(canvas.get(), corner), c));
  }
  _material->SetFloat("_Slider", _currentRadius);
}

void CircleGuidanceMask::Update() {
  // The velocity member carries the easing from one frame to the next.
  float r = Mathf::SmoothDamp(_currentRadius, _radius, _shrinkVelocity, _shrinkTime, Mathf::kInfinity,
                              float(Time::deltaTime()));
  // Once a step no longer changes the radius noticeably, the material is left alone.
  if (Mathf::Approximately(r, _currentRadius)) return;
  _currentRadius = r;
  if (Material* m = _material.get()) m->SetFloat("_Slider", r);
}

Material* CircleGuidanceMask::material() const {
  return _material.get();
}

void CircleGuidanceMask::registerType() {
  Reflect<CircleGuidanceMask>();
}

}  // namespace korva::host
