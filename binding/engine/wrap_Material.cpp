// Material for scripts: its shader (by the shader object, so not in the description, which knows only the
// shader's name) and the properties the renderer sets as uniforms (main texture, colour: Material::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/Material.h"
#include "engine/render/Shader.h"

namespace korva::binding {

void wrap_Material(State& s) {
  using M = Material;
  beginClass<M, Object>(s, "Material")
      .function("New", [](Shader* shader) { return M::Create(shader ? shader->name() : "UI/Default"); })
      .function("New", [](M* other) { return other ? M::Copy(*other) : M::Create("UI/Default"); })
      .property(
          "shader", [](M* m) { return Shader::Find(m->shader()); },
          [](M* m, Shader* shader) { m->setShader(shader ? shader->name() : "UI/Default"); })
      .method("SetFloat", [](M* m, std::string_view n, float v) { m->SetFloat(n, v); })
      .method("GetFloat", [](M* m, std::string_view n) { return m->GetFloat(n); })
      .method("SetInt", [](M* m, std::string_view n, int v) { m->SetInt(n, v); })
      .method("GetInt", [](M* m, std::string_view n) { return m->GetInt(n); })
      .method("SetVector", [](M* m, std::string_view n, Vector4 v) { m->SetVector(n, v); })
      .method("GetVector", [](M* m, std::string_view n) { return m->GetVector(n); })
      .method("SetColor", [](M* m, std::string_view n, Color v) { m->SetColor(n, v); })
      .method("GetColor", [](M* m, std::string_view n) { return m->GetColor(n); })
      .method("SetTexture", [](M* m, std::string_view n, Texture2D* t) { m->SetTexture(n, t); })
      .method("GetTexture", [](M* m, std::string_view n) { return m->GetTexture(n); })
      .method("HasProperty", [](M* m, std::string_view n) { return m->HasProperty(n); });
}

}  // namespace korva::binding
