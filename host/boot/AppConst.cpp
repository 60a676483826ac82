/*
 * Answers platform and ad questions with constants, except the editor test, which asks the engine.
 */
#include "host/boot/AppConst.h"

#include "engine/core/Application.h"

namespace korva::host {

bool AppConst::IsKorvaEditor() {
  return Application::isEditor();
}

bool AppConst::IsAndroid() {
  return true;
}

bool AppConst::IsIphone() {
  return false;
}

bool AppConst::QnSdkPlayAd() {
  return true;
}

}  // namespace korva::host
