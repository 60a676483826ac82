#pragma once
// Captures a rectangle of the screen at the end of the frame into a new 24-bit texture and hands it to a
// callback. The capture runs on this component and stops if its object goes away first.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace korva {
class Texture2D;
}

namespace korva::host {

class CScreenShot : public Behaviour {
  KORVA_OBJECT(CScreenShot, Behaviour)
 public:
  // Begins the capture of `rect` (screen pixels from the lower-left corner) at the end of this frame.
  void ScreenShot(Rect rect, std::function<void(Texture2D*)> callBack);

  // Registers the component type (it has no serialised fields; safe to repeat).
  static void registerType();
};

}  // namespace korva::host
