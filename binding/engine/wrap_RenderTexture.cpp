// RenderTexture for scripts: made by size, from the temporary pool, released.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/render/RenderTexture.h"

namespace korva::binding {

void wrap_RenderTexture(State& s) {
  using RT = RenderTexture;
  beginClass<RT, Texture2D>(s, "RenderTexture")
      // RenderTexture.New(w, h [, depth]): owned by the engine, freed by Object.Destroy.
      .function(
          "New", [](int w, int h, int depth) { return RT::Create(w, h, depth); }, Defaults{24})
      .function(
          "GetTemporary", [](int w, int h, int depth) { return RT::GetTemporary(w, h, depth); }, Defaults{24})
      .function<&RT::ReleaseTemporary>("ReleaseTemporary")
      .staticProperty<&RT::active>("active")
      .method("Create", [](RT*) { return true; })  // made on first use
      .method<&RT::Release>("Release");
}

}  // namespace korva::binding
