/*
 * Keeps a material's properties in one map per kind and counts changes for the renderer. Each
 * setter overwrites or adds an entry and raises m_version; drawVersion() then mixes that count
 * with the state of the textures. Colours share the vector map, so either getter reads what the
 * other's setter stored.
 */
#include "engine/assets/Material.h"

#include <set>

#include "engine/core/ObjectStore.h"

namespace korva {

Material* Material::Create(std::string shader) {
  return ObjectStore::create<Material>(std::move(shader));
}

// The copy holds references to the same textures, not duplicates of them, and counts its own
// versions from the start.
Material* Material::Copy(const Material& other) {
  auto* m = ObjectStore::create<Material>(other.m_shader);
  m->m_floats = other.m_floats;
  m->m_vectors = other.m_vectors;
  m->m_textures = other.m_textures;
  m->setName(other.name());
  return m;
}

void Material::SetFloat(std::string_view name, float value) {
  m_floats.insert_or_assign(std::string(name), value);
  ++m_version;
}

float Material::GetFloat(std::string_view name) const {
  auto it = m_floats.find(name);
  return it == m_floats.end() ? 0.f : it->second;
}

void Material::SetVector(std::string_view name, Vector4 value) {
  m_vectors.insert_or_assign(std::string(name), value);
  ++m_version;
}

Vector4 Material::GetVector(std::string_view name) const {
  auto it = m_vectors.find(name);
  return it == m_vectors.end() ? Vector4{} : it->second;
}

void Material::SetColor(std::string_view name, Color value) {
  SetVector(name, {value.r, value.g, value.b, value.a});
}

Color Material::GetColor(std::string_view name) const {
  auto it = m_vectors.find(name);
  // Unset colours read as white here, while GetVector() gives zero for the same name.
  if (it == m_vectors.end()) return Color::white();
  return {it->second.x, it->second.y, it->second.z, it->second.w};
}

void Material::SetTexture(std::string_view name, Texture2D* texture) {
  // A null texture is stored as an empty entry, so HasProperty() and propertyNames() still report
  // the name.
  m_textures.insert_or_assign(std::string(name), Ref<Texture2D>(texture));
  ++m_version;
}

uint64_t Material::drawVersion() const {
  // The textures' own versions count too: they change when their pixels do.
  uint64_t v = m_version;
  // The multiplication makes the result depend on position, and the map's sorted order keeps it
  // repeatable. With m_version 2 and one empty entry, the result is 2 * 1000003 = 2000006.
  for (const auto& [name, texture] : m_textures)
    v = v * 1000003u ^ (texture ? texture->version() + uint64_t(texture->GetInstanceID()) * 31 : 0);
  return v;
}

Texture2D* Material::GetTexture(std::string_view name) const {
  auto it = m_textures.find(name);
  return it == m_textures.end() ? nullptr : it->second.get();
}

bool Material::HasProperty(std::string_view name) const {
  return m_floats.contains(name) || m_vectors.contains(name) || m_textures.contains(name);
}

std::vector<std::string> Material::propertyNames() const {
  // The set sorts the names and merges one used in several maps into a single entry.
  std::set<std::string> names;
  for (auto& [k, v] : m_floats) names.insert(k);
  for (auto& [k, v] : m_vectors) names.insert(k);
  for (auto& [k, v] : m_textures) names.insert(k);
  return {names.begin(), names.end()};
}

}  // namespace korva
