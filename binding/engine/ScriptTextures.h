#pragma once
// Textures scripts make belong to the engine, not to the scripts' collector: one a script drops stays
// alive (and in memory) until Object.Destroy. This census says so once when many are alive.
#include <cstddef>

namespace korva {
class Texture2D;
}

namespace korva::binding {

// Counts a texture a script made; warns once per run when the live ones reach kScriptTexturesWarnCount
// or kScriptTexturesWarnBytes of pixels.
void noteScriptTexture(Texture2D* texture);

inline constexpr std::size_t kScriptTexturesWarnCount = 512;
inline constexpr std::size_t kScriptTexturesWarnBytes = std::size_t(128) << 20;

}  // namespace korva::binding
