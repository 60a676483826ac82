// Whole frames of a game screen of 505 graphics at 1280x720 (a header, a grid of item cards, a list of
// 60 rows under a mask, a footer of buttons: images of one atlas and 83 texts), through the real frame:
// the UI pass, then the renderer on llvmpipe (on the calling thread; every frame ends with glFinish).
// - a still frame (nothing changed) against the same frame drawn in full;
// - a frame in which one text changed against a still frame plus drawing that text's rectangle of the
//   screen again (what the change must cost at most, apart from laying the text out).
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Font.h"
#include "engine/assets/Sprite.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/frame/Player.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "bench/engine/Headless.h"

namespace {

using namespace korva;

constexpr int kWidth = 1280, kHeight = 720;

RenderSystem* renderer() {
  return bench::headlessRenderer(kWidth, kHeight, "bench_screen");
}

template <class T>
T* add(Transform* parent, Rect r, int& count) {
  GameObject* go = GameObject::Create("ui", GameObject::TransformKind::Rect);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetParent(parent, false);
  rt->setSizeDelta(r.size());
  rt->setAnchoredPosition(r.position());
  ++count;
  return go->AddComponent<T>();
}

struct Screen505 {
  Player player{std::make_unique<ManualClock>()};
  Text* changing = nullptr;
  int graphics = 0, texts = 0;

  Screen505() {
    resetEngine();
    Log::setEcho(false);
    Screen::SetResolution(kWidth, kHeight);
    // One atlas of 8 sprites (opaque panels and translucent icons), one font.
    auto* atlas = ObjectStore::create<Texture2D>(256, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        atlas->SetPixel(x, y, {float(x % 64) / 64, float(y % 64) / 64, 0.6f, y < 128 ? 1.f : 0.7f});
    atlas->Apply();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 8; ++i)
      sprites.push_back(Sprite::Create(atlas, {float(i % 4) * 64, float(i / 4) * 128, 64, 64}));
    Font* f = bench::dejaVuSans();
    GameObject* root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
    Transform* canvas = root->AddComponent<Canvas>()->transform();
    auto image = [&](Transform* parent, Rect r, int sprite) {
      Image* img = add<Image>(parent, r, graphics);
      img->setSprite(sprites[size_t(sprite % 8)]);
      return img;
    };
    auto label = [&](Transform* parent, Rect r, std::string s) {
      Text* t = add<Text>(parent, r, graphics);
      t->setFont(f);
      t->setFontSize(16);
      t->setText(std::move(s));
      ++texts;
      return t;
    };
    image(canvas, {0, 0, kWidth, kHeight}, 0);  // the background
    // Header: a bar, 8 icons with their counts.
    Transform* header = image(canvas, {0, 330, kWidth, 60}, 1)->transform();
    for (int i = 0; i < 8; ++i) {
      image(header, {float(i) * 150 - 560, 0, 40, 40}, 4 + i % 4);
      Text* t = label(header, {float(i) * 150 - 500, 0, 80, 30}, std::to_string(1000 + i * 37));
      if (i == 3) changing = t;
    }
    // A list of 60 rows under a mask (most of them outside it): a row, an icon and a name each.
    Transform* view = image(canvas, {-460, -20, 320, 560}, 2)->transform();
    view->gameObject()->AddComponent<Mask>();
    GameObject* contentGo = GameObject::Create("content", GameObject::TransformKind::Rect);
    contentGo->transform()->SetParent(view, false);
    for (int i = 0; i < 60; ++i) {
      Transform* row = image(contentGo->transform(), {0, 250 - float(i) * 44, 300, 40}, 3)->transform();
      image(row, {-120, 0, 32, 32}, 4 + i % 4);
      label(row, {30, 0, 200, 30}, "Item number " + std::to_string(i));
    }
    // A grid of 75 cards: a frame, an item and a star each.
    Transform* grid = image(canvas, {200, 0, 820, 560}, 1)->transform();
    for (int i = 0; i < 75; ++i) {
      float x = float(i % 15) * 54 - 378, y = 240 - float(i / 15) * 110;
      Transform* card = image(grid, {x, y, 50, 100}, 2)->transform();
      image(card, {0, 10, 40, 40}, 4 + i % 4);
      image(card, {15, 40, 14, 14}, 5);
    }
    // A side column of 49 small marks.
    for (int i = 0; i < 49; ++i) image(canvas, {-620, 290 - float(i) * 12, 10, 10}, 6);
    // Footer: a bar and 15 buttons with their names.
    Transform* footer = image(canvas, {0, -330, kWidth, 60}, 1)->transform();
    for (int i = 0; i < 15; ++i) {
      Transform* button = image(footer, {float(i) * 84 - 588, 0, 80, 44}, 3)->transform();
      label(button, {0, 0, 76, 30}, "Go " + std::to_string(i));
    }
    step();
    step();
  }
  void step() {
    player.step(1.0 / 60);
    glFinish();
  }
  // The changing text's rect on the screen, in pixels.
  Rect textRect() const {
    std::array<Vector3, 4> c;
    changing->rectTransform()->GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
  }
};

void report(benchmark::State& state, const Screen505& s, const FrameStats& last) {
  state.counters["graphics"] = s.graphics;
  state.counters["texts"] = s.texts;
  state.counters["draw_calls"] = double(last.drawCalls);
  state.counters["redrawn_pixels"] = double(last.redrawnPixels);
  state.counters["uploaded_bytes"] = double(last.uploadedBytes);
}

// The frame's stats of the last iteration: what the totals grew by in it.
struct LastFrame {
  FrameStats before, last;
  void begin() { before = RenderStats::get().total; }
  void end() {
    const FrameStats& t = RenderStats::get().total;
    last = {t.drawCalls - before.drawCalls, t.batches - before.batches, t.rebuiltGraphics - before.rebuiltGraphics,
            t.uploadedBytes - before.uploadedBytes, t.redrawnPixels - before.redrawnPixels};
  }
};

// Frames of the screen, `before` run ahead of each (outside the frame's own counters).
template <class F>
void frames(benchmark::State& state, F&& before) {
  if (!renderer()) return state.SkipWithError("no renderer");
  Screen505 s;
  LastFrame f;
  for (auto _ : state) {
    before(s);
    f.begin();
    s.step();
    f.end();
  }
  report(state, s, f.last);
  resetEngine();
}

void BM_ScreenStill_Baseline(benchmark::State& state) {
  frames(state, [](Screen505&) { RenderSystem::markChanged(); });
}
BENCHMARK(BM_ScreenStill_Baseline)->Unit(benchmark::kMicrosecond);

void BM_ScreenStill(benchmark::State& state) {
  frames(state, [](Screen505&) {});
}
BENCHMARK(BM_ScreenStill)->Unit(benchmark::kMicrosecond);

// A still frame that draws the text's rectangle again, as if something had changed there.
void BM_ScreenOneText_Baseline(benchmark::State& state) {
  frames(state, [](Screen505& s) { RenderSystem::markChanged(s.textRect()); });
}
BENCHMARK(BM_ScreenOneText_Baseline)->Unit(benchmark::kMicrosecond);

// One header count changes every frame (the same glyphs, so the font atlas stays as it is).
void BM_ScreenOneText(benchmark::State& state) {
  bool flip = false;
  frames(state, [&](Screen505& s) {
    flip = !flip;
    s.changing->setText(flip ? "1111" : "1112");
  });
}
BENCHMARK(BM_ScreenOneText)->Unit(benchmark::kMicrosecond);

}  // namespace
