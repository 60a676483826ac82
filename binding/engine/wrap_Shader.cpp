// Shader for scripts: found by name.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/render/Shader.h"

namespace korva::binding {

void wrap_Shader(State& s) {
  beginClass<Shader, Object>(s, "Shader").function("Find", [](std::string_view name) {
    return Shader::Find(name);
  });
}

}  // namespace korva::binding
