/*
 * Turns shader text into stage sources and declared properties, and finds shaders by name. The
 * parser goes line by line, adding each source line to the section last opened; fromText wraps the
 * result in an engine-owned object or logs the error. Find asks the built-ins, then the cache,
 * then the resolver, the last two held in one process-wide registry.
 */
#include "engine/render/Shader.h"

#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/render/BuiltinShaders.h"

namespace korva {

namespace {
struct ShaderRegistry {
  Shader::Resolver resolver;
  std::map<std::string, Ref<Shader>, std::less<>> found;
};

// Allocated once and left alive, so lookups still work while other statics are destroyed at exit.
ShaderRegistry& registry() {
  static auto* r = new ShaderRegistry();
  return *r;
}

// Carriage returns count as blanks, so files with CRLF endings parse alike; newlines do not, which
// is why withVersion strips them itself.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool parseProperty(std::string_view line, ShaderProperty& p, std::string& error) {
  std::istringstream in{std::string(line)};
  std::string name, type;
  in >> name >> type;
  if (name.empty() || type.empty()) {
    error = "a property needs a name and a type: '" + std::string(line) + "'";
    return false;
  }
  p.name = name;
  int want = 0;
  if (type == "float") {
    p.type = ShaderPropertyType::Float;
    want = 1;
  } else if (type == "vector") {
    p.type = ShaderPropertyType::Vector;
    want = 4;
  } else if (type == "color") {
    p.type = ShaderPropertyType::Color;
    p.value = {1, 1, 1, 1};
    want = 4;
  } else if (type == "texture") {
    p.type = ShaderPropertyType::Texture;
  } else {
    error = "unknown property type '" + type + "' of '" + name + "'";
    return false;
  }
  // Values not given keep their default: 'color 0.5' yields (0.5, 1, 1, 1).
  float v[4] = {p.value.x, p.value.y, p.value.z, p.value.w};
  for (int i = 0; i < want; ++i) {
    float f;
    if (!(in >> f)) break;
    v[i] = f;
  }
  std::string rest;
  // The clear is needed because a number read that found nothing leaves the stream failed, and
  // leftover text would go unnoticed. 'float 1 2' ends here with '2' in rest.
  if (type != "texture" && (in.clear(), in >> rest) && !rest.empty()) {
    error = "unexpected '" + rest + "' after the values of '" + name + "'";
    return false;
  }
  p.value = {v[0], v[1], v[2], v[3]};
  return true;
}

std::string withVersion(std::string src) {
  std::string_view t = trim(src);
  while (!t.empty() && t.front() == '\n') t.remove_prefix(1);
  if (t.rfind("#version", 0) == 0) return src;
  return "#version 300 es\n" + src;
}
}  // namespace

// The result is built in a local and moved to out at the end, so a failure leaves out untouched.
// Sections may come in either order, and a repeated marker goes on adding to its section.
bool parseShaderFile(std::string_view text, ShaderSource& out, std::string& error) {
  ShaderSource src;
  enum { None, Vertex, Fragment } section = None;
  bool sawVertex = false, sawFragment = false;
  size_t lineNo = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    std::string_view t = trim(line);
    if (t == "@vertex") {
      section = Vertex;
      sawVertex = true;
      continue;
    }
    if (t == "@fragment") {
      section = Fragment;
      sawFragment = true;
      continue;
    }
    // Accepted inside a section too; the line is taken out, so it does not end up in the GLSL.
    if (t.rfind("@property", 0) == 0) {
      ShaderProperty p;
      if (!parseProperty(trim(t.substr(9)), p, error)) {
        error = "line " + std::to_string(lineNo) + ": " + error;
        return false;
      }
      src.properties.push_back(std::move(p));
      continue;
    }
    if (section == Vertex) {
      src.vertex.append(line).push_back('\n');
    } else if (section == Fragment) {
      src.fragment.append(line).push_back('\n');
    } else if (!t.empty() && t.rfind("//", 0) != 0) {
      // Besides properties, only blank lines and // comments may precede the first marker.
      error = "line " + std::to_string(lineNo) + ": text before @vertex: '" + std::string(t) + "'";
      return false;
    }
  }
  if (!sawVertex || !sawFragment) {
    error = sawVertex ? "no @fragment section" : "no @vertex section";
    return false;
  }
  src.vertex = withVersion(std::move(src.vertex));
  src.fragment = withVersion(std::move(src.fragment));
  out = std::move(src);
  return true;
}

Shader::Shader(std::string name, ShaderSource source, std::string path)
    : m_source(std::move(source)), m_path(std::move(path)) {
  setName(std::move(name));
}

Shader* Shader::Find(std::string_view name) {
  // Built-ins come first, so a game shader cannot replace one by taking its name.
  if (Shader* b = builtinShader(name)) return b;
  auto& r = registry();
  if (auto it = r.found.find(name); it != r.found.end()) {
    if (Shader* s = it->second.get()) return s;
    r.found.erase(it);
  }
  if (!r.resolver) return nullptr;
  Shader* s = r.resolver(name);
  // Failures are not cached, so a missing name is looked up afresh each time.
  if (s) r.found.insert_or_assign(std::string(name), Ref<Shader>(s));
  return s;
}

void Shader::setResolver(Resolver resolver) {
  auto& r = registry();
  r.resolver = std::move(resolver);
  // Cached shaders came from the old resolver, so the new one must be asked again.
  r.found.clear();
}

Shader* Shader::fromText(std::string name, std::string_view text, std::string path) {
  ShaderSource src;
  std::string error;
  if (!parseShaderFile(text, src, error)) {
    Log::error("Failed to read shader '" + path + "': " + error);
    return nullptr;
  }
  return ObjectStore::create<Shader>(std::move(name), std::move(src), std::move(path));
}

Shader* Shader::defaultUI() {
  return builtinShader("UI/Default");
}

const ShaderProperty* Shader::property(std::string_view name) const {
  for (const auto& p : m_source.properties)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace korva
