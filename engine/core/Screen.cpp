/*
 * Stores the screen state; set sizes below 1 become 1.
 */
#include "engine/core/Screen.h"

namespace korva {

Screen::State Screen::s;

void Screen::SetResolution(int width, int height) {
  s.width = width > 0 ? width : 1;
  s.height = height > 0 ? height : 1;
}

}  // namespace korva
