// DebugerGUI's registrations, kept together: the component type with the fields prefabs set (its
// settings), and what scripts use (the component, Running, and visible to open or close it).
#include "host/diagnostics/wrap_DebugerGUI.h"

#include "binding/Class.h"
#include "engine/scene/Reflection.h"
#include "host/diagnostics/DebugerGUI.h"

namespace korva::host {

void registerDebugerGUIType() {
  ReflectEnum<KeyCode> keys("KeyCode");
  for (const KeyCodeName& k : keyCodeNames()) keys.value(k.name, k.code);
  using D = DebugerGUI;
  Reflect<D>()
      .field("toggleKey", &D::toggleKey)
      .field("StackLog", &D::StackLog)
      .field("restrictLogCount", &D::restrictLogCount)
      .field("shakeToOpen", &D::shakeToOpen)
      .field("FontSize", &D::FontSize)
      .field("ScrollbarSize", &D::ScrollbarSize)
      .field("shakeAcceleration", &D::shakeAcceleration)
      .field("maxLogs", &D::maxLogs);
}

void wrap_DebugerGUI(binding::State& s) {
  using D = DebugerGUI;
  binding::beginClass<D, Behaviour>(s, "Custom.Log.DebugerGUI")
      .method<&D::Running>("Running")
      .field<&D::visible>("visible");
}

}  // namespace korva::host
