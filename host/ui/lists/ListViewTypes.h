#pragma once
// Registers the list views' component types and their prefab fields, so prefabs and scripts name them.

namespace korva::host {

// Safe to call more than once.
void registerListViewTypes();

}  // namespace korva::host
