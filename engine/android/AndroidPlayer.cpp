/*
 * Reads the current activity, giving a null object without its class.
 */
#include "engine/android/AndroidPlayer.h"

namespace korva {

JavaObject AndroidPlayer::currentActivity() {
  if (!JavaClass::exists(kClass)) return {};
  return JavaClass(kClass).getStatic<JavaObject>("currentActivity");
}

}  // namespace korva
