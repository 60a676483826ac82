/*
 * Supplies the registration entry point that publishes CUIBase's described fields.
 */
#include "host/boot/CUIBase.h"

#include "engine/scene/Reflection.h"

namespace korva::host {

void CUIBase::registerType() {
  Reflect<CUIBase>();
}

}  // namespace korva::host
