// RectTransform for scripts: anchors, pivot, size delta, anchored position, offsets, rect and corners.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/RectTransform.h"

namespace korva::binding {

// Registers the axis and edge enumerations and then RectTransform on top of Transform, so
// position, rotation and parenting come from the base. The layout properties go straight to the
// engine's accessors, and rect has no setter: a script changes it through the anchors, offsets or
// size. The two corner methods need lambdas because the engine fills an array given by the caller,
// while a script expects a returned table.
void wrap_RectTransform(State& s) {
  using RT = RectTransform;
  beginEnum<RT::Axis>(s, "RectTransform.Axis")
      .value("Horizontal", RT::Axis::Horizontal)
      .value("Vertical", RT::Axis::Vertical);
  beginEnum<RT::Edge>(s, "RectTransform.Edge")
      .value("Left", RT::Edge::Left)
      .value("Right", RT::Edge::Right)
      .value("Top", RT::Edge::Top)
      .value("Bottom", RT::Edge::Bottom);
  beginClass<RT, Transform>(s, "RectTransform")
      .property<&RT::anchorMin, &RT::setAnchorMin>("anchorMin")
      .property<&RT::anchorMax, &RT::setAnchorMax>("anchorMax")
      .property<&RT::pivot, &RT::setPivot>("pivot")
      .property<&RT::sizeDelta, &RT::setSizeDelta>("sizeDelta")
      .property<&RT::anchoredPosition, &RT::setAnchoredPosition>("anchoredPosition")
      .property<&RT::anchoredPosition3D, &RT::setAnchoredPosition3D>("anchoredPosition3D")
      .property<&RT::offsetMin, &RT::setOffsetMin>("offsetMin")
      .property<&RT::offsetMax, &RT::setOffsetMax>("offsetMax")
      .property<&RT::rect>("rect")
      // The four corners as a new table (bottom-left, top-left, top-right, bottom-right).
      .method("GetLocalCorners",
              [](RT* t) {
                std::array<Vector3, 4> c;
                // Fills all four entries, so the array needs no initial values.
                t->GetLocalCorners(c);
                // Copied to a vector, the list type these bindings return, so the script's table
                // does not refer to the local array.
                return std::vector<Vector3>(c.begin(), c.end());
              })
      .method("GetWorldCorners",
              [](RT* t) {
                std::array<Vector3, 4> c;
                // Same steps as for the local corners, but the engine gives the points in world
                // space.
                t->GetWorldCorners(c);
                return std::vector<Vector3>(c.begin(), c.end());
              })
      .method<&RT::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors")
      .method<&RT::SetInsetAndSizeFromParentEdge>("SetInsetAndSizeFromParentEdge")
      .method<&RT::ForceUpdateRectTransforms>("ForceUpdateRectTransforms");
}

}  // namespace korva::binding
