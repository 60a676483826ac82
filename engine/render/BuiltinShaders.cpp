#include "engine/render/BuiltinShaders.h"

#include <string>

#include "engine/render/Shader.h"

namespace korva {

namespace {
// Every shader gets the vertex attributes a_position, a_color, a_uv0, a_uv1 and the uniforms u_MVP
// (object to clip space), u_ClipRect (xMin, yMin, xMax, yMax in the vertices' space) and u_ClipEnabled.
constexpr const char* kVertex = R"(#version 300 es
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv0;
uniform mat4 u_MVP;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_pos;
void main() {
  gl_Position = u_MVP * vec4(a_position, 1.0);
  v_color = a_color;
  v_uv = a_uv0;
  v_pos = a_position.xy;
}
)";

// The fragment shaders share their inputs and their end: outside the clip rect and where fully
// transparent nothing is drawn (so a mask writes the stencil only where its picture shows).
constexpr const char* kFragmentHead = R"(#version 300 es
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 u_ClipRect;
uniform float u_ClipEnabled;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_pos;
out vec4 fragColor;
void main() {
)";
constexpr const char* kFragmentTail = R"(  if (u_ClipEnabled > 0.5) {
    vec2 inside = step(u_ClipRect.xy, v_pos) * step(v_pos, u_ClipRect.zw);
    c.a *= inside.x * inside.y;
  }
  if (c.a < 0.001) discard;
  fragColor = c;
}
)";

// Texture times vertex colour times _Color.
constexpr const char* kDefaultColor = "  vec4 c = texture(_MainTex, v_uv) * v_color * _Color;\n";
// Glyph atlases carry coverage in alpha: the vertex colour with the texture's alpha.
constexpr const char* kTextColor = "  vec4 c = v_color * _Color;\n  c.a *= texture(_MainTex, v_uv).a;\n";

// A shader whose fragment stage computes the colour c with `color` and then clips it.
Shader* make(const char* name, const char* color) {
  ShaderSource src;
  src.vertex = kVertex;
  src.fragment = std::string(kFragmentHead) + color + kFragmentTail;
  src.properties = {{"_MainTex", ShaderPropertyType::Texture, {}},
                    {"_Color", ShaderPropertyType::Color, {1, 1, 1, 1}}};
  // Built-ins live as long as the process: resetting the engine does not take them away.
  return new Shader(name, std::move(src));
}
}  // namespace

Shader* builtinShader(std::string_view name) {
  static Shader* ui = make("UI/Default", kDefaultColor);
  static Shader* sprite = make("Sprites/Default", kDefaultColor);
  static Shader* text = make("UI/Text", kTextColor);
  if (name == "UI/Default") return ui;
  if (name == "Sprites/Default") return sprite;
  if (name == "UI/Text") return text;
  return nullptr;
}

}  // namespace korva
