/*
 * Turns the JSON text of a material into a description and back. Parsing accepts only an object,
 * resets the result, then reads floats, vectors, colors and textures in that order through one
 * shared helper, stopping at the first bad value. Writing leaves empty sections out, which parsing
 * takes as absent.
 */
#include "engine/assets/MaterialFile.h"

#include <nlohmann/json.hpp>

namespace korva {

using nlohmann::json;

namespace {
bool readFour(const json& v, float (&out)[4]) {
  if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
  // The fourth number is optional and defaults to 1, so [1, 0, 0] reads as {1, 0, 0, 1}: opaque
  // for a colour, w = 1 for a vector.
  out[3] = 1.f;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}
}  // namespace

bool parseMaterialFile(std::string_view text, MaterialDescription& out, std::string& error) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // is reported through error.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "not a JSON object";
    return false;
  }
  // From here on a failure leaves out holding whatever was read before the bad value; the return
  // above leaves it untouched.
  out = MaterialDescription{};
  if (auto it = doc.find("shader"); it != doc.end()) {
    if (!it->is_string()) {
      error = "\"shader\" is not a string";
      return false;
    }
    out.shader = it->get<std::string>();
  }
  // A missing section succeeds and adds nothing. The && chain below stops at the first false, so
  // error keeps the message of the first failure.
  auto section = [&](const char* key, auto&& read) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_object()) {
      error = std::string("\"") + key + "\" is not an object";
      return false;
    }
    for (auto& [name, value] : it->items())
      if (!read(name, value)) {
        error = std::string("property \"") + name + "\" in \"" + key + "\" has a wrong value";
        return false;
      }
    return true;
  };
  return section("floats",
                 [&](const std::string& name, const json& v) {
                   if (!v.is_number()) return false;
                   out.floats.emplace_back(name, v.get<float>());
                   return true;
                 }) &&
         section("vectors",
                 [&](const std::string& name, const json& v) {
                   float f[4];
                   if (!readFour(v, f)) return false;
                   out.vectors.emplace_back(name, Vector4{f[0], f[1], f[2], f[3]});
                   return true;
                 }) &&
         section("colors",
                 [&](const std::string& name, const json& v) {
                   float f[4];
                   if (!readFour(v, f)) return false;
                   out.colors.emplace_back(name, Color{f[0], f[1], f[2], f[3]});
                   return true;
                 }) &&
         section("textures", [&](const std::string& name, const json& v) {
           if (!v.is_string()) return false;
           out.textures.emplace_back(name, v.get<std::string>());
           return true;
         });
}

std::string writeMaterialFile(const MaterialDescription& m) {
  json doc = json::object();
  doc["shader"] = m.shader;
  if (!m.floats.empty()) {
    json& f = doc["floats"] = json::object();
    for (auto& [k, v] : m.floats) f[k] = v;
  }
  if (!m.vectors.empty()) {
    json& f = doc["vectors"] = json::object();
    // The braced list becomes a JSON array of four numbers, the shape readFour expects; a repeated
    // name overwrites the earlier entry.
    for (auto& [k, v] : m.vectors) f[k] = {v.x, v.y, v.z, v.w};
  }
  if (!m.colors.empty()) {
    json& f = doc["colors"] = json::object();
    for (auto& [k, v] : m.colors) f[k] = {v.r, v.g, v.b, v.a};
  }
  if (!m.textures.empty()) {
    json& f = doc["textures"] = json::object();
    for (auto& [k, v] : m.textures) f[k] = v;
  }
  return doc.dump(1);
}

}  // namespace korva
