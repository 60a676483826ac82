/*
 * Keeps one process-wide list of sorting layers, in which position is draw order, and links
 * renderers to it by name. Layers are only ever appended, so positions and ids stay put. A
 * renderer stores just the name and looks its id up on each call.
 */
#include "engine/render/SortingLayer.h"

#include <algorithm>

#include "engine/render/Renderer.h"

namespace korva {

namespace {
struct Layer {
  std::string name;
  int id;
};
std::vector<Layer>& layers() {
  static std::vector<Layer> l{{"Default", 0}, {"uiLayer", 1}};
  return l;
}
}  // namespace

std::vector<std::string> SortingLayer::layerNames() {
  std::vector<std::string> out;
  for (auto& l : layers()) out.push_back(l.name);
  return out;
}

int SortingLayer::GetLayerValueFromName(std::string_view name) {
  auto& l = layers();
  auto it = std::find_if(l.begin(), l.end(), [&](const Layer& x) { return x.name == name; });
  return it == l.end() ? 0 : int(it - l.begin());  // "Default" is first
}

int SortingLayer::NameToID(std::string_view name) {
  for (auto& l : layers())
    if (l.name == name) return l.id;
  return 0;
}

std::string SortingLayer::IDToName(int id) {
  for (auto& l : layers())
    if (l.id == id) return l.name;
  return {};
}

int SortingLayer::add(std::string name) {
  auto& l = layers();
  for (auto& x : l)
    if (x.name == name) return x.id;
  // The size before the append is the new index: with only the two built-in layers present, the
  // first added one gets id 2.
  int id = int(l.size());
  l.push_back({std::move(name), id});
  return id;
}

int Renderer::sortingLayerID() const {
  return SortingLayer::NameToID(m_sortingLayerName);
}

void Renderer::setSortingLayerID(int id) {
  setSortingLayerName(SortingLayer::IDToName(id));
}

}  // namespace korva
