/*
 * Runs each capture as a coroutine on the component, which waits, copies the rectangle into a new
 * texture and passes that on.
 */
#include "host/ui/graphics/CScreenShot.h"

#include "engine/assets/Texture2D.h"
#include "engine/core/Routine.h"
#include "engine/scene/Reflection.h"
#include "host/scriptlib/WaitForUtils.h"
#include "host/ui/graphics/UIUtils.h"

namespace korva::host {

namespace {
// Both parameters are taken by value because the coroutine is still waiting when ScreenShot
// returns.
Routine captureAtEndOfFrame(Rect rect, std::function<void(Texture2D*)> callBack) {
  co_await WaitForUtils::WaitFrame();
  Texture2D* texture = UIUtils::NewCaptureTexture(rect);
  UIUtils::CaptureInto(texture, rect, {0, 0});
  if (callBack) callBack(texture);
}
}  // namespace

void CScreenShot::ScreenShot(Rect rect, std::function<void(Texture2D*)> callBack) {
  StartCoroutine(captureAtEndOfFrame(rect, std::move(callBack)));
}

void CScreenShot::registerType() {
  Reflect<CScreenShot>();
}

}  // namespace korva::host
