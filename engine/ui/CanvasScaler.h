#pragma once
// How a root canvas scales with the screen: a constant pixel size, or from a reference resolution.
#include "engine/core/Component.h"
#include "engine/core/Describe.h"
#include "engine/core/Math.h"

namespace korva {

class CanvasScaler : public Behaviour {
  KORVA_OBJECT(CanvasScaler, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  ScaleMode uiScaleMode() const { return m_UiScaleMode; }
  void setUiScaleMode(ScaleMode m) { m_UiScaleMode = m; }
  // The fixed scale of ConstantPixelSize.
  float scaleFactor() const { return m_ScaleFactor; }
  void setScaleFactor(float s) { m_ScaleFactor = s; }
  // The resolution the layout was designed for (ScaleWithScreenSize).
  Vector2 referenceResolution() const { return m_ReferenceResolution; }
  void setReferenceResolution(Vector2 r) { m_ReferenceResolution = r; }
  ScreenMatchMode screenMatchMode() const { return m_ScreenMatchMode; }
  void setScreenMatchMode(ScreenMatchMode m) { m_ScreenMatchMode = m; }
  // 0 matches the width, 1 the height, in between blends them logarithmically.
  float matchWidthOrHeight() const { return m_MatchWidthOrHeight; }
  void setMatchWidthOrHeight(float m) { m_MatchWidthOrHeight = m; }
  // Sprite pixels per canvas unit reference, handed to the canvas.
  float referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
  void setReferencePixelsPerUnit(float v) { m_ReferencePixelsPerUnit = v; }

  // The scale factor for a screen of the size.
  float scaleFor(Vector2 screen) const;

  template <class D>
  static void describe(D& d) {
    d.enumeration("CanvasScaler.ScaleMode")
        .value("ConstantPixelSize", ScaleMode::ConstantPixelSize)
        .value("ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize);
    d.enumeration("CanvasScaler.ScreenMatchMode")
        .value("MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight)
        .value("Expand", ScreenMatchMode::Expand)
        .value("Shrink", ScreenMatchMode::Shrink);
    using C = CanvasScaler;
    d.property("uiScaleMode", getter<&C::uiScaleMode>, setter<&C::setUiScaleMode>).prefab("m_UiScaleMode");
    d.property("scaleFactor", getter<&C::scaleFactor>, setter<&C::setScaleFactor>).prefab("m_ScaleFactor");
    d.property("referenceResolution", getter<&C::referenceResolution>, setter<&C::setReferenceResolution>)
        .prefab("m_ReferenceResolution");
    d.property("screenMatchMode", getter<&C::screenMatchMode>, setter<&C::setScreenMatchMode>)
        .prefab("m_ScreenMatchMode");
    d.property("matchWidthOrHeight", getter<&C::matchWidthOrHeight>, setter<&C::setMatchWidthOrHeight>)
        .prefab("m_MatchWidthOrHeight");
    d.property("referencePixelsPerUnit", getter<&C::referencePixelsPerUnit>,
               setter<&C::setReferencePixelsPerUnit>)
        .prefab("m_ReferencePixelsPerUnit");
  }

 private:
  ScaleMode m_UiScaleMode = ScaleMode::ConstantPixelSize;
  float m_ScaleFactor = 1;
  Vector2 m_ReferenceResolution{800, 600};
  ScreenMatchMode m_ScreenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float m_MatchWidthOrHeight = 0;
  float m_ReferencePixelsPerUnit = 100;
};

}  // namespace korva
