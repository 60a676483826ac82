/*
 * Makes two protected fields of the view component known to reflection under their own names.
 */
#include "host/boot/CUIBase.h"

#include "engine/scene/Reflection.h"

namespace korva::host {

void CUIBase::registerType() {
  Reflect<CUIBase>()
      .field("m_bAsyncLoad", &CUIBase::m_bAsyncLoad)
      .field("m_currentUIViewParentName", &CUIBase::m_currentUIViewParentName);
}

}  // namespace korva::host
