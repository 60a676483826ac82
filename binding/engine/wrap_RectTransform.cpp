// RectTransform for scripts: corners and layout methods (its properties and enumerations:
// RectTransform::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/core/RectTransform.h"

namespace korva::binding {

void wrap_RectTransform(State& s) {
  using RT = RectTransform;
  beginClass<RT, Transform>(s, "RectTransform")
      // The four corners as a new table (bottom-left, top-left, top-right, bottom-right).
      .method("GetLocalCorners",
              [](RT* t) {
                std::array<Vector3, 4> c;
                t->GetLocalCorners(c);
                return std::vector<Vector3>(c.begin(), c.end());
              })
      .method("GetWorldCorners",
              [](RT* t) {
                std::array<Vector3, 4> c;
                t->GetWorldCorners(c);
                return std::vector<Vector3>(c.begin(), c.end());
              })
      .method<&RT::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors")
      .method<&RT::SetInsetAndSizeFromParentEdge>("SetInsetAndSizeFromParentEdge")
      .method<&RT::ForceUpdateRectTransforms>("ForceUpdateRectTransforms");
}

}  // namespace korva::binding
