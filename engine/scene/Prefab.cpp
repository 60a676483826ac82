/*
 * Turns prefab text into a Prefab that owns its parsed tree; loading from a file only adds the
 * step of fetching its bytes, and the accessors look into that tree.
 */
#include "engine/scene/Prefab.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/scene/LoadError.h"
#include "engine/scene/TreeData.h"

namespace korva {

// Defined here, where TreeData is complete: deleting through the unique_ptr needs the full type,
// which the header only declares.
Prefab::Prefab() = default;
Prefab::~Prefab() = default;

std::unique_ptr<Prefab> Prefab::FromText(std::string_view text, std::string sourceName) {
  auto data = std::make_unique<detail::TreeData>(detail::parseTree(text, std::move(sourceName), false));
  std::unique_ptr<Prefab> prefab(new Prefab());
  // Has to come before the move below, which leaves data empty.
  prefab->setName(data->nodes.front().name);
  prefab->m_data = std::move(data);
  return prefab;
}

std::unique_ptr<Prefab> Prefab::FromFile(const std::string& path) {
  return FromText(detail::readTextFile(path, "prefab"), path);
}

const std::string& Prefab::sourceName() const {
  return m_data->source;
}

const std::vector<std::string>& Prefab::assetReferences() const {
  return m_data->assetPaths;
}

namespace detail {
std::string readTextFile(const std::string& path, const char* what) {
  // Binary mode keeps the bytes as stored, line ends included.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw LoadError(std::string("Failed to read ") + what + " '" + path + "': " + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw LoadError(std::string("Failed to read ") + what + " '" + path + "': read error");
  return s.str();
}
}  // namespace detail

}  // namespace korva
