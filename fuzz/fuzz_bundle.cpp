// libFuzzer target for the bundle reader and the asset decoders behind it.
// Input that starts with the bundle magic is opened as a bundle (its checksum made to match) and every
// asset is loaded; any other input is handed to each decoder as a stored file would be.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/AudioCodec.h"
#include "engine/assets/Font.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/MaterialFile.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"

using namespace korva;

namespace {
void loadEverything(AssetBundle* b) {
  for (const std::string& name : b->GetAllAssetNames()) {
    b->Contains(name);
    b->LoadAsset(name);
    b->LoadAssetWithSubAssets(name);
  }
  b->LoadAllAssets();
  b->Unload(true);
}

void decodeEverything(std::span<const uint8_t> bytes) {
  std::string error;
  AudioData audio;
  decodeWav(bytes, audio, error);
  decodeOgg(bytes, audio, error);
  // The streaming decoder reads the same files a chunk at a time, and seeks.
  if (auto stream = openOggStream(memorySource({bytes.begin(), bytes.end()}), error)) {
    std::vector<float> chunk(size_t(stream->channels()) * 512);
    for (int i = 0; i < 64 && stream->read(chunk.data(), 512) > 0; ++i) {
    }
    stream->seek(stream->frames() / 2);
    stream->read(chunk.data(), 512);
  }
  ImageData image;
  decodeImage(bytes, image, error);
  if (Font::validate(bytes, error)) {
    Font font(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    font.metrics(16);
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  MaterialDescription material;
  parseMaterialFile(text, material, error);
  ManifestData manifest;
  if (parseManifest(text, manifest, error)) {
    AssetBundleManifest m(std::move(manifest));
    for (const std::string& name : m.GetAllAssetBundles()) m.GetAllDependencies(name);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    Log::setEcho(false);
    return true;
  }();
  (void)quiet;
  std::span<const uint8_t> bytes(data, size);
  if (size >= sizeof bundleformat::kMagic &&
      std::memcmp(data, bundleformat::kMagic, sizeof bundleformat::kMagic) == 0) {
    // The checksum is rewritten to match, so mutations reach the table and the decoders instead of
    // all stopping at the checksum (its mismatch is covered by the unit tests).
    std::vector<uint8_t> file(bytes.begin(), bytes.end());
    if (file.size() >= bundleformat::kHeaderSize) {
      BundleChecksum sum;
      sum.add(file.data(), file.size());
      uint64_t digest = sum.digest();
      for (int i = 0; i < 8; ++i) file[bundleformat::kChecksumOffset + size_t(i)] = uint8_t(digest >> (8 * i));
    }
    if (AssetBundle* b = AssetBundle::LoadFromMemory(std::move(file))) loadEverything(b);
    ObjectStore::flush();
  } else {
    decodeEverything(bytes);
  }
  return 0;
}
