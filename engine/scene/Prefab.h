#pragma once
// A prefab: an object tree parsed from a JSON prefab file, which Instantiate builds copies of.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace korva {

namespace detail {
struct TreeData;
}

class Prefab : public Object {
  KORVA_OBJECT(Prefab, Object)
 public:
  ~Prefab() override;
  // Parses prefab text (sourceName names the file in errors); throws LoadError for any fault in it.
  static std::unique_ptr<Prefab> FromText(std::string_view text, std::string sourceName);
  // Reads and parses a prefab file; throws LoadError when it cannot be read or is faulty.
  static std::unique_ptr<Prefab> FromFile(const std::string& path);

  // The file name given when loading.
  const std::string& sourceName() const;
  // Every asset file that the prefab's fields reference (a "#<sub-asset>" part cut off), each once, in
  // file order: the bundle dependencies of the prefab.
  const std::vector<std::string>& assetReferences() const;
  // The parsed tree that instantiation builds from.
  const detail::TreeData& data() const { return *m_data; }

 private:
  Prefab();
  std::unique_ptr<detail::TreeData> m_data;
};

}  // namespace korva
