#include "binding/engine/ScriptTextures.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"

namespace korva::binding {

namespace {
struct Census {
  std::vector<Ref<Texture2D>> made;  // may hold destroyed ones until the next count
  std::size_t countAt = 64;          // when to count the live ones next
  bool warned = false;
};
Census& census() {
  static Census c;
  return c;
}
}  // namespace

void noteScriptTexture(Texture2D* texture) {
  Census& c = census();
  if (c.warned || !texture) return;
  c.made.emplace_back(texture);
  if (c.made.size() < c.countAt) return;
  // Counted when the list doubles, so noting a texture costs constant time on average.
  std::size_t bytes = 0;
  std::erase_if(c.made, [&](const Ref<Texture2D>& t) {
    if (!t) return true;
    bytes += std::size_t(t->width()) * std::size_t(t->height()) * 4;
    return false;
  });
  c.countAt = std::max<std::size_t>(64, c.made.size() * 2);
  if (c.made.size() < kScriptTexturesWarnCount && bytes < kScriptTexturesWarnBytes) return;
  c.warned = true;
  const std::size_t live = c.made.size();
  c.made.clear();
  Log::warning("Scripts made " + std::to_string(live) + " textures that are still alive (" +
               std::to_string(bytes >> 20) +
               " MB of pixels): a texture or material a script makes belongs to the engine, not to the "
               "collector, and stays until Object.Destroy; destroy the ones no longer used");
}

}  // namespace korva::binding
