#pragma once
// Turns stored assets into engine objects, one decoder per asset kind. Layers above the bundles
// register kinds of their own here (a prefab's JSON text becomes the scene layer's prefab object).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace korva {

class AssetBundle;

// The asset kinds that bundles store.
namespace AssetKind {
constexpr std::string_view Text = "text";          // bytes, loaded as TextAsset
constexpr std::string_view Texture = "texture";    // PNG/JPEG file, loaded as Texture2D (and its sprites)
constexpr std::string_view Audio = "audio";        // WAV/Ogg Vorbis file, loaded as AudioClip
constexpr std::string_view Material = "material";  // material file (JSON), loaded as Material
constexpr std::string_view Font = "font";          // TrueType file, loaded as Font
constexpr std::string_view Prefab = "prefab";      // prefab JSON text; TextAsset until a decoder is set
constexpr std::string_view Manifest = "manifest";  // bundle manifest, loaded as AssetBundleManifest
}  // namespace AssetKind

// One stored asset handed to a decoder.
struct AssetSource {
  std::string_view path;           // full asset path, lowercase
  std::string_view kind;           // the stored kind
  std::span<const uint8_t> bytes;  // the stored file
  AssetBundle* bundle = nullptr;   // the bundle it comes from (for loading the assets it references)
};

// Makes the object of an asset on the main thread; returns nullptr and sets `error` on failure.
using AssetFactory = std::function<Object*(const AssetSource& source, std::string& error)>;

class AssetDecoders {
 public:
  // Makes assets of `kind` with `factory`; `type` is the type of the objects it makes. Replaces a
  // built-in decoder of the kind.
  static void set(std::string_view kind, const TypeInfo* type, AssetFactory factory);
  // Removes a registered decoder (built-in kinds fall back to their own decoder).
  static void remove(std::string_view kind);
  // The registered decoder of a kind, or nullptr.
  static const AssetFactory* find(std::string_view kind);
  // The type a registered decoder makes, or nullptr.
  static const TypeInfo* typeOf(std::string_view kind);
};

}  // namespace korva
