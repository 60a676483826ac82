// RenderTexture for scripts: made by size and format, from the temporary pool, created and released (its
// depth, format, anti-aliasing and mipmaps: RenderTexture::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/render/RenderTexture.h"

namespace korva::binding {

void wrap_RenderTexture(State& s) {
  using RT = RenderTexture;
  using F = RenderTextureFormat;
  beginClass<RT, Texture2D>(s, "RenderTexture")
      // RenderTexture.New(w, h [, depth, format]): owned by the engine, freed by Object.Destroy.
      .function(
          "New", [](int w, int h, int depth, F format) { return RT::Create(w, h, depth, format); },
          Defaults{24, F::Default})
      // RenderTexture.GetTemporary(w, h [, depth, format, antiAliasing]).
      .function(
          "GetTemporary",
          [](int w, int h, int depth, F format, int aa) { return RT::GetTemporary(w, h, depth, format, aa); },
          Defaults{24, F::Default, 1})
      .function<&RT::ReleaseTemporary>("ReleaseTemporary")
      .staticProperty<&RT::active>("active")
      .method("Create", [](RT* t) { return t->Create(); })
      .method<&RT::IsCreated>("IsCreated")
      .method<&RT::Release>("Release");
}

}  // namespace korva::binding
