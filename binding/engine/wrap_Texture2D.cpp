// Texture2D for scripts: size, pixels (one, all as colours, raw RGBA8 bytes), sampling modes, Apply,
// loading and encoding pictures, and copying a rectangle of the frame.
#include <cstring>

#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/ObjectStore.h"

namespace korva::binding {

void wrap_Texture2D(State& s) {
  using T = Texture2D;
  beginClass<T, Object>(s, "Texture2D")
      // Texture2D.New(w, h [, format, mipmap]): owned by the engine, freed by Object.Destroy; the format
      // and mipmap flag are accepted, pixels are always RGBA8.
      .function("New", [](int w, int h) { return ObjectStore::create<T>(w, h); })
      .function("New", [](int w, int h, Value, bool) { return ObjectStore::create<T>(w, h); })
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
      // The pixels as a string of RGBA bytes, bottom row first.
      .method("GetRawTextureData",
              [](T* t) {
                const auto* p = reinterpret_cast<const uint8_t*>(t->pixels().data());
                return std::vector<uint8_t>(p, p + t->pixels().size() * 4);
              })
      .method("LoadRawTextureData",
              [](T* t, std::vector<uint8_t> bytes) {
                if (bytes.size() % 4) bytes.resize(0);
                std::vector<Color32> px(bytes.size() / 4);
                std::memcpy(px.data(), bytes.data(), bytes.size());
                return t->SetPixels32(px);
              })
      .method<&T::Apply>("Apply")
      .method<&T::Resize>("Resize")
      .method("LoadImage", [](T* t, std::vector<uint8_t> bytes) { return t->LoadImage(bytes); })
      .method<&T::EncodeToPNG>("EncodeToPNG")
      .method<&T::ReadPixels>("ReadPixels");
}

}  // namespace korva::binding
