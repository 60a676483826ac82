#pragma once
// A mesh effect that recolours every vertex of its graphic with a vertical, horizontal or two-way colour
// gradient over the graphic's extent.
#include <vector>

#include "engine/ui/Graphic.h"

namespace korva::host {

// The extent runs from the smallest to the largest vertex coordinate and always includes the local
// origin (the pivot). An extent of no height (or width) takes the bottom (or left) colour. The setters
// only store; Refresh asks the graphic to rebuild.
class GradientColor : public BaseMeshEffect {
  KORVA_OBJECT(GradientColor, BaseMeshEffect)
 public:
  enum class DIRECTION { Vertical = 0, Horizontal = 1, Both = 2 };

  DIRECTION Direction() const { return direction; }
  void setDirection(DIRECTION v) { direction = v; }
  Color ColorTop() const { return colorTop; }
  void setColorTop(Color v) { colorTop = v; }
  Color ColorBottom() const { return colorBottom; }
  void setColorBottom(Color v) { colorBottom = v; }
  Color ColorLeft() const { return colorLeft; }
  void setColorLeft(Color v) { colorLeft = v; }
  Color ColorRight() const { return colorRight; }
  void setColorRight(Color v) { colorRight = v; }
  // Multiplies the gradient into each vertex's own colour instead of into white.
  bool IsBeAffectedBySelfColor() const { return isBeAffectedBySelfColor; }
  void setIsBeAffectedBySelfColor(bool v) { isBeAffectedBySelfColor = v; }
  // Takes the alpha from the gradient too; off keeps each vertex's own alpha.
  bool IsGradientAlpha() const { return isGradientAlpha; }
  void setIsGradientAlpha(bool v) { isGradientAlpha = v; }

  // Asks the graphic on the object (if any) to rebuild its geometry.
  void Refresh();
  // Recolours the stream: its triangle list, recoloured, replaces it.
  void ModifyMesh(VertexHelper& vh) override;
  // Recolours a vertex list in place (nothing while the effect is not active).
  void ModifyVertices(std::vector<StreamVertex>& list) const;

  // Registers the component type (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.enumeration("GradientColor.DIRECTION")
        .value("Vertical", DIRECTION::Vertical)
        .value("Horizontal", DIRECTION::Horizontal)
        .value("Both", DIRECTION::Both);
    using G = GradientColor;
    d.property("Direction", getter<&G::Direction>, setter<&G::setDirection>).prefab("direction");
    d.property("ColorTop", getter<&G::ColorTop>, setter<&G::setColorTop>).prefab("colorTop");
    d.property("ColorBottom", getter<&G::ColorBottom>, setter<&G::setColorBottom>).prefab("colorBottom");
    d.property("ColorLeft", getter<&G::ColorLeft>, setter<&G::setColorLeft>).prefab("colorLeft");
    d.property("ColorRight", getter<&G::ColorRight>, setter<&G::setColorRight>).prefab("colorRight");
    d.property("IsBeAffectedBySelfColor", getter<&G::IsBeAffectedBySelfColor>,
               setter<&G::setIsBeAffectedBySelfColor>)
        .prefab("isBeAffectedBySelfColor");
    d.property("IsGradientAlpha", getter<&G::IsGradientAlpha>, setter<&G::setIsGradientAlpha>)
        .prefab("isGradientAlpha");
  }

 private:
  DIRECTION direction = DIRECTION::Both;
  Color colorTop = Color::white();
  Color colorBottom = Color::black();
  Color colorLeft{1, 0, 0, 1};
  Color colorRight{0, 0, 1, 1};
  bool isBeAffectedBySelfColor = false;
  bool isGradientAlpha = true;
};

}  // namespace korva::host
