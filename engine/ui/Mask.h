#pragma once
// Masks: a stencil mask shaped by its graphic, and a rectangular clip; both nest.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace korva {

class Graphic;

// Children show only where the mask's graphic draws (through the stencil buffer); the graphic
// itself shows only when showMaskGraphic is set.
class Mask : public Behaviour {
  KORVA_OBJECT(Mask, Behaviour)
 public:
  bool showMaskGraphic() const { return m_ShowMaskGraphic; }
  void setShowMaskGraphic(bool v);
  // The graphic on the same object (a mask without one masks nothing).
  Graphic* graphic() const;
  // True when enabled and there is an enabled graphic to shape the mask.
  bool MaskEnabled() const;
  void OnEnable() override;
  void OnDisable() override;

 public:
  bool m_ShowMaskGraphic = true;
};

// Children are clipped to this object's rect (intersected with enclosing clips) and culled when
// wholly outside it.
class RectMask2D : public Behaviour {
  KORVA_OBJECT(RectMask2D, Behaviour)
 public:
  // Shrinks the clip rect on each side (left, bottom, right, top).
  Vector4 padding() const { return m_Padding; }
  void setPadding(Vector4 p);
  void OnEnable() override;
  void OnDisable() override;

 public:
  Vector4 m_Padding;
};

}  // namespace korva
