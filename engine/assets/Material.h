#pragma once
// A shader name and named properties: floats, vectors, colours and textures.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace korva {

class Material : public Object {
  KORVA_OBJECT(Material, Object)
 public:
  explicit Material(std::string shader = "UI/Default") : m_shader(std::move(shader)) {}

  // Makes a material of the shader.
  static Material* Create(std::string shader);
  // Makes a copy of another material (shader and every property).
  static Material* Copy(const Material& other);

  // The shader name, and changing it.
  const std::string& shader() const { return m_shader; }
  void setShader(std::string shader) {
    m_shader = std::move(shader);
    ++m_version;
  }

  // Sets a float property.
  void SetFloat(std::string_view name, float value);
  // A float property; 0 when unset.
  float GetFloat(std::string_view name) const;
  // Integer properties, stored as floats.
  void SetInt(std::string_view name, int value) { SetFloat(name, float(value)); }
  int GetInt(std::string_view name) const { return int(GetFloat(name)); }
  // Sets a vector property.
  void SetVector(std::string_view name, Vector4 value);
  // A vector property (colours read as vectors too); zero when unset.
  Vector4 GetVector(std::string_view name) const;
  // Sets a colour property (stored as a vector).
  void SetColor(std::string_view name, Color value);
  // A colour property; white when unset.
  Color GetColor(std::string_view name) const;
  // Sets a texture property (nullptr clears it).
  void SetTexture(std::string_view name, Texture2D* texture);
  // A texture property; nullptr when unset or destroyed.
  Texture2D* GetTexture(std::string_view name) const;
  // True when the material holds a property of the name, of any kind.
  bool HasProperty(std::string_view name) const;
  // Names of every property, sorted.
  std::vector<std::string> propertyNames() const;

  // The "_MainTex" texture.
  Texture2D* mainTexture() const { return GetTexture("_MainTex"); }
  void setMainTexture(Texture2D* texture) { SetTexture("_MainTex", texture); }
  // The "_Color" colour.
  Color color() const { return GetColor("_Color"); }
  void setColor(Color c) { SetColor("_Color", c); }

  // Changes with every change to what the material draws: its shader, a property, or the pixels of one of
  // its textures (the renderer keeps a still frame only while this stays the same).
  uint64_t drawVersion() const;

  template <class D>
  static void describe(D& d) {
    d.property("mainTexture", getter<&Material::mainTexture>, setter<&Material::setMainTexture>);
    d.property("color", getter<&Material::color>, setter<&Material::setColor>);
  }

 private:
  std::string m_shader;
  std::map<std::string, float, std::less<>> m_floats;
  std::map<std::string, Vector4, std::less<>> m_vectors;
  std::map<std::string, Ref<Texture2D>, std::less<>> m_textures;
  uint64_t m_version = 1;
};

}  // namespace korva
