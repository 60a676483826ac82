#pragma once
// Registers the host's component types by name, so prefab files and scripts can name them.

namespace korva::host {

// Safe to call more than once.
void registerHostTypes();

}  // namespace korva::host
