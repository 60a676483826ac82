/*
 * Drives a pointer animation through two shared members, animationObject and tween.
 * RefreshTweenIdAndStartPos chooses the object, RefreshNewTween then starts its move, and
 * KillTween acts on the tween stored last. Refreshing the mask is independent of these steps.
 */
#include "host/ui/graphics/NoviceGuideEditorUtils.h"

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/scene/Reflection.h"
#include "engine/tween/Tweens.h"
#include "host/Messages.h"
#include "host/ui/graphics/CircleGuidanceMask.h"
#include "host/ui/graphics/Required.h"

namespace korva::host {

void NoviceGuideEditorUtils::RefreshCameraAndCircleMask() {
  required(gameObject()->GetComponentInChildren<CircleGuidanceMask>(), "refresh the guidance mask",
           "a CircleGuidanceMask on this object or below it")
      .RefreshMask();
}

void NoviceGuideEditorUtils::RefreshTweenIdAndStartPos(GameObject* animationRoot, int id, Vector3 startPos) {
  GameObject& root = required(animationRoot, "choose the pointer animation", "the animation root");
  Log::info(root.name() + std::to_string(id));
  // With id 2, child 0 is hidden and child 1 is shown and remembered. An absent child throws only
  // after those before it have been switched.
  for (int index = 0; index < 2; ++index) {
    Transform* child = root.transform()->GetChild(index);
    if (!child)
      throw std::runtime_error(msg::format(
          msg::kUiMissing,
          {"choose the pointer animation", "child " + std::to_string(index) + " of '" + root.name() + "'"}));
    Log::info(child->gameObject()->name());
    if (index + 1 == id) {
      child->gameObject()->SetActive(true);
      animationObject = child->gameObject();
    } else {
      child->gameObject()->SetActive(false);
    }
  }
  // An id other than 1 or 2 hides both children and keeps the earlier choice, so the position then
  // goes to that object.
  if (GameObject* shown = animationObject.get()) shown->transform()->setLocalPosition(startPos);
}

void NoviceGuideEditorUtils::RefreshNewTween(Vector3 endPos, float time) {
  GameObject& shown = required(animationObject.get(), "move the pointer animation", "the animation chosen");
  tween = Tweens::LocalMove(shown.transform(), endPos, time);
  // Minus one loops without end, and Yoyo reverses each pass: a time of 2 makes a round trip of 4
  // seconds.
  tween->SetLoops(-1, LoopType::Yoyo);
}

void NoviceGuideEditorUtils::KillTween() {
  if (!tween) return;
  Log::info("1");
  tween->Kill(false);
}

void NoviceGuideEditorUtils::registerType() {
  Reflect<NoviceGuideEditorUtils>();
}

}  // namespace korva::host
