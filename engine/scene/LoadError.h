#pragma once
// The error of loading or instantiating a prefab or scene file: its message names the file, the object
// path, the component and the field, e.g. "Failed to load prefab 'ui/panel.prefab': object 'Root/Panel',
// component 'Image', field 'm_color': expected a colour".
#include <stdexcept>
#include <string>

namespace korva {

class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace korva
