#pragma once
// A companion for laying out a tutorial step: refreshes the guidance mask below it, shows one of two
// pointer animations at a start position, and runs or stops a back-and-forth move of it. Its operations
// take their values as arguments; the five authoring settings are stored for the guide-authoring tools.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace korva {
class GameObject;
}

namespace korva::host {

class NoviceGuideEditorUtils : public Behaviour {
  KORVA_OBJECT(NoviceGuideEditorUtils, Behaviour)
 public:
  // Serialised fields, for prefabs: the authoring settings.
  Ref<GameObject> AnimationRoot;  // the object holding the pointer animations
  int animationPerfabId = 0;      // which animation (1 or 2)
  Vector3 animationStartPos;
  Vector3 animationEndtPos;
  float animationTime = 0;  // duration of one move, seconds

  // Refreshes the first guidance mask on this object or below it.
  void RefreshCameraAndCircleMask();
  // Shows child id - 1 of the root's first two children, hides the other, and places the one shown.
  void RefreshTweenIdAndStartPos(GameObject* animationRoot, int id, Vector3 startPos);
  // Moves the animation shown to endPos and back, forever, `time` seconds each way.
  void RefreshNewTween(Vector3 endPos, float time);
  // Stops the move where it is.
  void KillTween();

  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    using N = NoviceGuideEditorUtils;
    d.prefabField("AnimationRoot", member<&N::AnimationRoot>);
    d.prefabField("animationPerfabId", member<&N::animationPerfabId>);
    d.prefabField("animationStartPos", member<&N::animationStartPos>);
    d.prefabField("animationEndtPos", member<&N::animationEndtPos>);
    d.prefabField("animationTime", member<&N::animationTime>);
  }

  // Not serialised: the animation shown, and its move (kept after KillTween).
  Ref<GameObject> animationObject;
  TweenPtr tween;
};

}  // namespace korva::host
