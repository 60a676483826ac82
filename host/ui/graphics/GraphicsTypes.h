#pragma once
// Registers the procedural images, vertex effects and text helpers by name, so prefab files and scripts
// can name them.

namespace korva::host {

// Safe to call more than once.
void registerGraphicsTypes();

}  // namespace korva::host
