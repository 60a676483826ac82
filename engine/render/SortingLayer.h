#pragma once
// Sorting layers: named bands of the draw order. "Default" and "uiLayer" always exist, in that order;
// a game may add more. Renderers and canvases sort by layer value, then by their order inside it.
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class SortingLayer {
 public:
  // Every layer's name, lowest value first.
  static std::vector<std::string> layerNames();
  // A layer's place in the draw order (0 for "Default"); unknown names draw as "Default".
  static int GetLayerValueFromName(std::string_view name);
  // The layer's unique id (stable while the process runs); 0 for "Default" and unknown names.
  static int NameToID(std::string_view name);
  // The name of a layer id; "" when there is none.
  static std::string IDToName(int id);
  // Appends a layer above the others (nothing when it exists); returns its id.
  static int add(std::string name);
};

}  // namespace korva
