#pragma once
// The tutorial's dimmed layer: sits on a full-screen image whose material draws everything dim except a
// circle, feeds the material the circle's centre ("_Center") and radius ("_Slider") in the root canvas's
// units, and shrinks the circle each frame from one that uncovers the whole screen to one that just
// encloses the target element. The properties are written into the image's material itself, so every
// user of that material shows the same hole, and they stay there after the mask is gone.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace korva {
class Canvas;
class Material;
class RectTransform;
}  // namespace korva

namespace korva::host {

class CircleGuidanceMask : public Behaviour {
  KORVA_OBJECT(CircleGuidanceMask, Behaviour)
 public:
  // Serialised fields, for prefabs: "target", "_shrinkTime".
  Ref<RectTransform> target;  // the element to highlight; scripts read and write it
  float _shrinkTime = 0.5f;   // smoothing time of the shrink, seconds

  // Recomputes the hole from the target and writes both material properties. Needs an active object
  // named "Canvas" with a canvas, a target, and an image with a material on the mask's object.
  void RefreshMask();
  // A UI world position in the canvas's local coordinates; (0, 0) when it cannot be converted.
  static Vector2 WorldToCanvasPos(const Canvas* canvas, Vector3 world);
  // The shrink step.
  void Update() override;

  // The final and the current radius, the shrink's velocity, and the material written (tests).
  float radius() const { return _radius; }
  float currentRadius() const { return _currentRadius; }
  float shrinkVelocity() const { return _shrinkVelocity; }
  Material* material() const;

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.property("target", member<&CircleGuidanceMask::target>).prefab("target");
    d.prefabField("_shrinkTime", member<&CircleGuidanceMask::_shrinkTime>);
  }

 private:
  Ref<Canvas> canvas;
  std::array<Vector3, 4> _corners{};
  float _radius = 0;
  Ref<Material> _material;
  float _currentRadius = 0;
  float _shrinkVelocity = 0;
};

}  // namespace korva::host
