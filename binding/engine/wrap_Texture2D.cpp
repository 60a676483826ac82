// Texture2D for scripts: pixels (one, all as colours, raw bytes), Apply, loading and encoding pictures, and
// copying a rectangle of the frame (size, format and sampling modes: Texture2D::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "binding/engine/ScriptTextures.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/ObjectStore.h"

namespace korva::binding {

namespace {
Texture2D* made(Texture2D* t) {
  noteScriptTexture(t);
  return t;
}
}  // namespace

void wrap_Texture2D(State& s) {
  using T = Texture2D;
  beginClass<T, Object>(s, "Texture2D")
      // Texture2D.New(w, h [, format, mipChain]): owned by the engine, freed by Object.Destroy.
      .function("New", [](int w, int h) { return made(ObjectStore::create<T>(w, h)); })
      .function("New", [](int w, int h, TextureFormat format,
                          bool mipChain) { return made(ObjectStore::create<T>(w, h, format, mipChain)); })
      .method<&T::GetPixel>("GetPixel")
      .method<&T::SetPixel>("SetPixel")
      // Every pixel as a colour, bottom row first; 8-bit channels (multiples of 1/255).
      .method("GetPixels32",
              [](T* t) {
                std::vector<Color> out;
                out.reserve(t->pixels().size());
                for (Color32 c : t->pixels()) out.push_back(c.toColor());
                return out;
              })
      .method("SetPixels32",
              [](T* t, std::vector<Color> colors) {
                std::vector<Color32> px;
                px.reserve(colors.size());
                for (Color c : colors) px.push_back(Color32::from(c));
                return t->SetPixels32(px);
              })
      // The pixels as a string of bytes in the texture's format (RGB, RGBA or ARGB), bottom row first.
      .method<&T::GetRawTextureData>("GetRawTextureData")
      .method("LoadRawTextureData",
              [](T* t, const std::vector<uint8_t>& bytes) { return t->LoadRawTextureData(bytes); })
      .method<&T::Apply>("Apply")
      .method<&T::Resize>("Resize")
      .method("LoadImage", [](T* t, std::vector<uint8_t> bytes) { return t->LoadImage(bytes); })
      .method<&T::EncodeToPNG>("EncodeToPNG")
      .method<&T::ReadPixels>("ReadPixels");
}

}  // namespace korva::binding
