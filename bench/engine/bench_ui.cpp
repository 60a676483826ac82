// The UI pass over 5,000 images of one atlas under one canvas: a frame in which nothing changed against
// a frame that rebuilds every image (the baseline); and laying out a 2,000-character paragraph, the
// first time and again unchanged, against HarfBuzz shaping the same text alone (the baseline).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "bench/engine/Headless.h"
#include "engine/assets/Font.h"
#include "engine/assets/FontFace.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/UISystem.h"

namespace {

using namespace korva;

constexpr int kImages = 5000;

// Runs one UI pass before returning, so the first build of the images falls outside the callers'
// timed loops. It resets the engine on entry, so each benchmark starts from a fresh scene, and
// each caller resets it again at the end.
std::vector<Image*> makeImages() {
  resetEngine();
  Log::setEcho(false);
  Screen::SetResolution(1080, 1920);
  GameObject* root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
  Canvas* canvas = root->AddComponent<Canvas>();
  auto* atlas = ObjectStore::create<Texture2D>(256, 256);
  std::vector<Sprite*> sprites;
  // Cuts the 256x256 atlas into a 4 by 4 grid of 64-pixel cells, row by row: i = 6 gives x = 128,
  // y = 64.
  for (int i = 0; i < 16; ++i)
    sprites.push_back(Sprite::Create(atlas, {float(i % 4) * 64, float(i / 4) * 64, 64, 64}));
  std::vector<Image*> images;
  for (int i = 0; i < kImages; ++i) {
    GameObject* go = GameObject::Create("Image", GameObject::TransformKind::Rect);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetParent(canvas->transform(), false);
    rt->setSizeDelta({20, 20});
    // Fifty columns 20 apart and a hundred rows 18 apart, so x runs from -500 to 480 and y from
    // -900 to 882; image 51 lands at (-480, -882). The images are 20 high, so neighbouring rows
    // overlap by 2.
    rt->setAnchoredPosition({float(i % 50) * 20 - 500, float(i / 50) * 18 - 900});
    auto* img = go->AddComponent<Image>();
    img->setSprite(sprites[size_t(i) % sprites.size()]);
    images.push_back(img);
  }
  UISystem::Update();
  return images;
}

void BM_UiFrame_Baseline(benchmark::State& state) {
  auto images = makeImages();
  for (auto _ : state) {
    // Without this the pass would find nothing changed and would time the same thing as
    // BM_UiFrameUnchanged.
    for (Image* img : images) img->SetVerticesDirty();
    UISystem::Update();
  }
  state.counters["commands"] = UISystem::stats().drawCommands;
  state.counters["rebuilt"] = UISystem::stats().rebuiltGraphics;
  resetEngine();
}
BENCHMARK(BM_UiFrame_Baseline)->Unit(benchmark::kMicrosecond);

void BM_UiFrameUnchanged(benchmark::State& state) {
  auto images = makeImages();
  // Nothing is marked dirty here, and the pass inside makeImages has already built the images.
  for (auto _ : state) UISystem::Update();
  state.counters["commands"] = UISystem::stats().drawCommands;
  state.counters["rebuilt"] = UISystem::stats().rebuiltGraphics;
  resetEngine();
}
BENCHMARK(BM_UiFrameUnchanged)->Unit(benchmark::kMicrosecond);

std::string paragraph() {
  std::string p;
  const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"};
  // The eight words with their spaces take 55 characters, so 36 rounds give 1980; four more words
  // reach 2002, and the resize cuts the text to exactly 2000, ending in "si".
  for (int i = 0; p.size() < 2000; ++i) (p += words[i % 8]) += ' ';
  p.resize(2000);
  return p;
}

Font* benchFont() {
  return bench::dejaVuSans();
}

TextGenerationSettings settings(Font* f) {
  TextGenerationSettings s;
  s.font = f;
  s.fontSize = 20;
  s.generationExtents = {600, 4000};
  return s;
}

void BM_TextLayout_Baseline(benchmark::State& state) {
  resetEngine();
  Font* f = benchFont();
  std::string text = paragraph();
  // Widens each byte to one code point, which is right only while paragraph() stays ASCII; a
  // multi-byte UTF-8 character would be split into several wrong values.
  std::vector<uint32_t> cps(text.begin(), text.end());  // ASCII
  std::vector<ShapedGlyph> glyphs;
  for (auto _ : state) {
    // The size must match fontSize in settings() for the comparison to hold.
    f->face()->shape(cps, 20, glyphs);
    benchmark::DoNotOptimize(glyphs.data());
  }
  resetEngine();
}
BENCHMARK(BM_TextLayout_Baseline)->Unit(benchmark::kMicrosecond);

void BM_TextLayoutFirst(benchmark::State& state) {
  resetEngine();
  Font* f = benchFont();
  std::string text = paragraph();
  TextGenerator gen;
  gen.Populate(text, settings(f));  // glyphs rendered into the atlas once, outside the timing
  for (auto _ : state) {
    // Makes the next Populate lay out the same text again; without it the loop would time the
    // unchanged case.
    gen.Invalidate();
    gen.Populate(text, settings(f));
    benchmark::DoNotOptimize(gen.verts().data());
  }
  resetEngine();
}
BENCHMARK(BM_TextLayoutFirst)->Unit(benchmark::kMicrosecond);

void BM_TextLayoutUnchanged(benchmark::State& state) {
  resetEngine();
  Font* f = benchFont();
  std::string text = paragraph();
  TextGenerator gen;
  // Does the full layout before timing starts, so each timed call repeats the same text and equal
  // settings.
  gen.Populate(text, settings(f));
  for (auto _ : state) {
    gen.Populate(text, settings(f));
    benchmark::DoNotOptimize(gen.verts().data());
  }
  resetEngine();
}
BENCHMARK(BM_TextLayoutUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
