#pragma once
// Marks the script-bound component of a user-interface view; behaves exactly like its base.
#include <string>

#include "host/boot/CLuaTableBehaviour.h"

namespace korva::host {

class CUIBase : public CLuaTableBehaviour {
  KORVA_OBJECT(CUIBase, CLuaTableBehaviour)
 public:
  // Registers the component type and its serialised fields (safe to repeat).
  static void registerType();

  template <class D>
  static void describe(D& d) {
    d.prefabField("m_bAsyncLoad", member<&CUIBase::m_bAsyncLoad>);
    d.prefabField("m_currentUIViewParentName", member<&CUIBase::m_currentUIViewParentName>);
  }

 protected:
  // Editor-set, read by no host code: the view loads asynchronously; the name of its object template.
  bool m_bAsyncLoad = false;
  std::string m_currentUIViewParentName;
};

}  // namespace korva::host
