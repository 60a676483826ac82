// RenderTexture for scripts: made by size and format, from the temporary pool, released; anti-aliasing
// and mipmaps.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/render/RenderTexture.h"

namespace korva::binding {

void wrap_RenderTexture(State& s) {
  using RT = RenderTexture;
  using F = RenderTextureFormat;
  beginEnum<F>(s, "RenderTextureFormat")
      .value("ARGB32", F::ARGB32)
      .value("ARGBHalf", F::ARGBHalf)
      .value("RGB565", F::RGB565)
      .value("ARGB4444", F::ARGB4444)
      .value("Default", F::Default)
      .value("R8", F::R8);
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
      .property<&RT::depth>("depth")
      .property<&RT::renderFormat>("format")
      .property<&RT::antiAliasing, &RT::setAntiAliasing>("antiAliasing")
      .property<&RT::useMipMap, &RT::setUseMipMap>("useMipMap")
      .property<&RT::autoGenerateMips, &RT::setAutoGenerateMips>("autoGenerateMips")
      .method("Create", [](RT* t) { return t->Create(); })
      .method<&RT::IsCreated>("IsCreated")
      .method<&RT::Release>("Release");
}

}  // namespace korva::binding
