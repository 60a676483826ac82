// Writes the seed inputs of fuzz_bundle into a folder: small bundles of every asset kind made by
// the writer, and bare files of the kinds the decoders read. Usage: make_bundle_seeds <folder> [ogg file]
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetDecoders.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/MaterialFile.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleWriter.h"

using namespace korva;

namespace {
// Builds a WAV file of 8 stereo frames at 8000 Hz. The sample size must be a whole number of
// bytes, at most 64 bits, as put shifts a 64-bit value.
std::vector<uint8_t> wav(int bits, bool isFloat) {
  std::vector<uint8_t> f;
  // Appends the low n bytes, lowest first, the byte order RIFF uses for its numbers.
  auto put = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(t[i]));
  };
  int frames = 8, channels = 2, bytes = bits / 8;
  tag("RIFF");
  // Counts all that follows this field: 4 for "WAVE", 24 for the fmt chunk, 8 for the data chunk's
  // header, then the samples. For 16 bits that is 36 + 8 * 2 * 2 = 68.
  put(uint64_t(36 + frames * channels * bytes), 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  // WAV format tags: 3 is IEEE float, 1 is integer PCM.
  put(isFloat ? 3 : 1, 2);
  put(uint64_t(channels), 2);
  put(8000, 4);
  put(uint64_t(8000 * channels * bytes), 4);
  put(uint64_t(channels * bytes), 2);
  put(uint64_t(bits), 2);
  tag("data");
  put(uint64_t(frames * channels * bytes), 4);
  // A ramp up to 15 * 37 = 555, cut to the sample size, so 8 bits keep 43. Float files get these
  // integers as raw bit patterns, not as converted values.
  for (int i = 0; i < frames * channels; ++i) put(uint64_t(i * 37), bytes);
  return f;
}

std::vector<uint8_t> png() {
  std::vector<Color32> px = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 0}};
  return encodePng(2, 2, px);
}

void save(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The folder must already exist, since ofstream creates files but not folders.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void save(const std::string& path, const std::string& text) {
  save(path, std::vector<uint8_t>(text.begin(), text.end()));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_bundle_seeds <folder> [ogg file]\n");
    return 2;
  }
  std::string dir = argv[1];
  std::vector<uint8_t> ogg;
  // A file that cannot be opened leaves ogg empty, which skips the Ogg seeds just as a missing
  // argument does.
  if (argc > 2) {
    std::ifstream in(argv[2], std::ios::binary);
    ogg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  MaterialDescription mat;
  mat.floats = {{"_Cutoff", 0.5f}};
  mat.colors = {{"_Color", {1, 0, 0, 1}}};
  // Names the picture that atlas.bundle also holds, so the reference stays within one bundle.
  mat.textures = {{"_MainTex", "assets/a/pic.png"}};
  ManifestData manifest;
  // "a" and "b" depend on each other, giving readers a cycle; "c" is a leaf.
  manifest.bundles = {{"a", {"b"}}, {"b", {"a", "c"}}, {"c", {}}};

  save(dir + "/empty.bundle", BundleWriter("empty").toBytes());
  BundleWriter text("text");
  text.addAsset("assets/t/a.txt", AssetKind::Text, std::string_view("hello"));
  text.addAsset("assets/t/b.prefab", AssetKind::Prefab, std::string_view("{\"name\":\"b\"}"));
  // A kind given as free text, with no content.
  text.addAsset("assets/t/c.x", "other", std::string_view(""));
  text.setDependencies({"a", "b"});
  save(dir + "/text.bundle", text.toBytes());
  BundleWriter atlas("atlas");
  atlas.addAsset(
      "assets/a/pic.png", AssetKind::Texture, png(),
      {{"one", {0, 0, 1, 1}, {0.5f, 0.5f}, {}, 100}, {"two", {1, 0, 1, 2}, {0, 0}, {1, 1, 0, 0}, 50}});
  atlas.addAsset("assets/a/pic.mat", AssetKind::Material, writeMaterialFile(mat));
  save(dir + "/atlas.bundle", atlas.toBytes());
  BundleWriter sound("sound");
  sound.addAsset("assets/s/a.wav", AssetKind::Audio, wav(16, false));
  sound.addAsset("assets/s/b.wav", AssetKind::Audio, wav(32, true));
  if (!ogg.empty()) sound.addAsset("assets/s/c.ogg", AssetKind::Audio, ogg);
  save(dir + "/sound.bundle", sound.toBytes());
  BundleWriter streaming{std::string(AssetBundleManifest::kBundleName)};
  streaming.addManifest(manifest);
  save(dir + "/manifest.bundle", streaming.toBytes());

  // Bare files cover sample sizes that sound.bundle lacks: 8, 24 and 64 bits.
  save(dir + "/pcm8.wav", wav(8, false));
  save(dir + "/pcm24.wav", wav(24, false));
  save(dir + "/float64.wav", wav(64, true));
  save(dir + "/pic.png", png());
  save(dir + "/pic.mat", writeMaterialFile(mat));
  save(dir + "/manifest.json", encodeManifest(manifest));
  if (!ogg.empty()) save(dir + "/tone.ogg", ogg);
  return 0;
}
