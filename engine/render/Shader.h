#pragma once
// Shaders: GLSL ES 3.00 vertex and fragment source plus the properties they declare. Built-in ones
// ("UI/Default", "Sprites/Default", "UI/Text") always exist; others are game assets (`.shader` files)
// that a resolver the host sets finds by name or asset path.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/GpuResource.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace korva {

enum class ShaderPropertyType { Float, Vector, Color, Texture };

// A property a shader declares, with the value used while a material does not set it.
struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  Vector4 value;  // float in x; colours and vectors in xyzw; textures: unused (white)
};

struct ShaderSource {
  std::string vertex;
  std::string fragment;
  std::vector<ShaderProperty> properties;
};

// Reads a `.shader` file: "@property <name> float|vector|color|texture [values...]" lines, then
// "@vertex" and "@fragment" each followed by its GLSL ES 3.00 source ("#version 300 es" is added when
// missing). False with `error` when a section is missing or a property line is malformed.
bool parseShaderFile(std::string_view text, ShaderSource& out, std::string& error);

class Shader : public Object {
  KORVA_OBJECT(Shader, Object)
 public:
  // A shader of the source; `path` is the asset it came from (empty for a built-in), used in errors.
  Shader(std::string name, ShaderSource source, std::string path = {});

  // The shader of the name: a built-in, one found before, or what the resolver finds; nullptr if none.
  static Shader* Find(std::string_view name);
  // Finds shaders that are not built in (the host looks them up among the game's assets).
  using Resolver = std::function<Shader*(std::string_view name)>;
  static void setResolver(Resolver resolver);
  // A shader (owned by the engine) made from the text of a `.shader` asset; nullptr, with the error
  // logged, when the text is not a shader file.
  static Shader* fromText(std::string name, std::string_view text, std::string path);
  // The default UI shader: texture times vertex colour, with the clip rect and alpha.
  static Shader* defaultUI();

  const ShaderSource& source() const { return m_source; }
  // The asset path it was read from ("" for built-ins).
  const std::string& path() const { return m_path; }
  // The declared property of the name, or nullptr.
  const ShaderProperty* property(std::string_view name) const;

  // The renderer's compiled program (or its record of a failed build).
  mutable std::unique_ptr<GpuResource> gpu;

 private:
  ShaderSource m_source;
  std::string m_path;
};

}  // namespace korva
