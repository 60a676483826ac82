/*
 * Holds one process-wide map from asset kind to a factory and the type it makes, which
 * registration and lookup share. Nothing here locks the map, so calls from several threads must
 * not overlap a change.
 */
#include "engine/assets/AssetDecoders.h"

#include <map>

namespace korva {

namespace {
struct Decoder {
  const TypeInfo* type;
  AssetFactory factory;
};
std::map<std::string, Decoder, std::less<>>& decoders() {
  static std::map<std::string, Decoder, std::less<>> d;
  return d;
}
}  // namespace

void AssetDecoders::set(std::string_view kind, const TypeInfo* type, AssetFactory factory) {
  decoders().insert_or_assign(std::string(kind),
                              Decoder{type ? type : Object::staticType(), std::move(factory)});
}

void AssetDecoders::remove(std::string_view kind) {
  auto& d = decoders();
  if (auto it = d.find(kind); it != d.end()) d.erase(it);
}

// The pointer leads into the map's own node: registering other kinds leaves it valid, while
// remove() of this kind ends it.
const AssetFactory* AssetDecoders::find(std::string_view kind) {
  auto& d = decoders();
  auto it = d.find(kind);
  return it == d.end() ? nullptr : &it->second.factory;
}

const TypeInfo* AssetDecoders::typeOf(std::string_view kind) {
  auto& d = decoders();
  auto it = d.find(kind);
  return it == d.end() ? nullptr : it->second.type;
}

}  // namespace korva
