#pragma once
// Masks: a stencil mask shaped by its graphic, and a rectangular clip; both nest.
#include "engine/core/Component.h"
#include "engine/core/Describe.h"
#include "engine/core/Math.h"
#include "engine/ui/EventData.h"

namespace korva {

class Graphic;

// Children show only where the mask's graphic draws (through the stencil buffer); the graphic
// itself shows only when showMaskGraphic is set. Presses outside the mask's rect do not reach them.
class Mask : public Behaviour, public ICanvasRaycastFilter {
  KORVA_OBJECT(Mask, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  bool showMaskGraphic() const { return m_ShowMaskGraphic; }
  void setShowMaskGraphic(bool v);
  // The graphic on the same object (a mask without one masks nothing).
  Graphic* graphic() const;
  // True when enabled and there is an enabled graphic to shape the mask.
  bool MaskEnabled() const;
  // False outside the rect while the mask masks: what it hides takes no presses there.
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;
  void OnEnable() override;
  void OnDisable() override;

  template <class D>
  static void describe(D& d) {
    d.property("showMaskGraphic", getter<&Mask::showMaskGraphic>, setter<&Mask::setShowMaskGraphic>)
        .prefab("m_ShowMaskGraphic");
    d.property("graphic", getter<&Mask::graphic>);
  }

 private:
  bool m_ShowMaskGraphic = true;
};

// Children are clipped to this object's rect (intersected with enclosing clips) and culled when
// wholly outside it; presses outside the clip do not reach them.
class RectMask2D : public Behaviour, public ICanvasRaycastFilter {
  KORVA_OBJECT(RectMask2D, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  // Shrinks the clip rect on each side (left, bottom, right, top).
  Vector4 padding() const { return m_Padding; }
  void setPadding(Vector4 p);
  // False outside the rect less its padding: what it clips away takes no presses.
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;
  void OnEnable() override;
  void OnDisable() override;

  template <class D>
  static void describe(D& d) {
    d.property("padding", getter<&RectMask2D::padding>, setter<&RectMask2D::setPadding>).prefab("m_Padding");
  }

 private:
  Vector4 m_Padding;
};

}  // namespace korva
