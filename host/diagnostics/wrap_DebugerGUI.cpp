// DebugerGUI's registrations, kept together: the component type (its prefab fields and `visible` come from
// DebugerGUI::describe), and Running for scripts.
#include "host/diagnostics/wrap_DebugerGUI.h"

#include "binding/Class.h"
#include "engine/scene/Reflection.h"
#include "host/diagnostics/DebugerGUI.h"

namespace korva::host {

void registerDebugerGUIType() {
  Reflect<DebugerGUI>();
}

void wrap_DebugerGUI(binding::State& s) {
  binding::beginClass<DebugerGUI, Behaviour>(s, "Custom.Log.DebugerGUI").method<&DebugerGUI::Running>("Running");
}

}  // namespace korva::host
