// Frames that draw only what changed: a still frame draws nothing and keeps the picture, a change inside
// canvases redraws the screen's rectangle around it, and anything else redraws everything. In every
// case the picture is the one a full redraw gives, pixel for pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/Font.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Camera.h"
#include "engine/render/RenderStats.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"
#include "tests/engine/render/RenderFixture.h"

namespace korva::test {
namespace {

// Larger than the fixture's 64 x 64 screen, so screenOrtho() does not fit here and the overlay
// below builds its own matrix.
constexpr int kW = 128, kH = 96;

Texture2D* solid(int w, int h, Color32 c) {
  return makeTexture(w, h, c);
}

class RedrawTest : public RenderTest {
 protected:
  // The base constructor has already reset the engine and set its own resolution, so this later
  // call is the one that holds.
  RedrawTest() { Screen::SetResolution(kW, kH); }
  ImageData shot() { return renderer().captureScreen(); }
  Font* font() { return dejaVuSans(); }
};

// The cases run in table order on one scene, and each starts from what the earlier ones left, so a
// case that is moved or inserted can alter those after it. Each makes its change, runs one frame,
// checks the counters, then compares the picture with a forced full redraw.
TEST_F(RedrawTest, EachChangeRedrawsWhatAFullFrameWouldAndAStillFrameNothing) {
  // A camera with two sprites behind an overlay canvas: a half-transparent backdrop, images, a text, a
  // list of rows under a stencil mask and two images under a rect mask, and a raw image.
  GameObject* camGo = GameObject::Create("camera");
  camGo->transform()->setPosition({0, 0, -10});
  auto* cam = camGo->AddComponent<Camera>();
  cam->setOrthographic(true);
  // Half the view's height is 6 units, so 96 pixels show 12 units, 8 pixels a unit. The sprites,
  // also 8 pixels a unit, appear at their texture's own 16 x 16 size.
  cam->setOrthographicSize(6);
  cam->setBackgroundColor({0.1f, 0.1f, 0.3f, 1});
  std::vector<SpriteRenderer*> sprites;
  for (float x : {-4.f, 4.f}) {
    GameObject* go = GameObject::Create("sprite");
    go->transform()->setPosition({x, 3, 0});
    sprites.push_back(go->AddComponent<SpriteRenderer>());
    sprites.back()->setSprite(Sprite::Create(solid(16, 16, {200, 60, 60, 255}), {0, 0, 16, 16}, {0.5f, 0.5f}, 8));
  }
  Canvas* canvas = makeCanvas(kW, kH);
  // Being translucent over the whole screen, it exposes a partial redraw that paints over old
  // pixels: the backdrop would be blended in twice and the result would differ from the full
  // frame.
  makeChild<Image>(canvas, {0, 0, kW, kH}, "backdrop")->setColor({1, 1, 1, 0.25f});
  std::vector<Image*> images;
  // A step of 18 with a width of 14 leaves 4 pixels between neighbours, so each image can change
  // without touching the next.
  for (int i = 0; i < 6; ++i) {
    images.push_back(makeChild<Image>(canvas, {float(i) * 18 - 50, -35, 14, 10}, "image"));
    images.back()->setColor({0.2f + 0.1f * float(i), 0.8f, 0.4f, 0.9f});
  }
  Text* text = makeChild<Text>(canvas, {-30, 30, 60, 20}, "text");
  text->setFont(font());
  text->setFontSize(14);
  text->setText("12 ab");
  auto* view = makeChild<Image>(canvas, {30, 10, 40, 36}, "view");
  view->gameObject()->AddComponent<Mask>();
  RectTransform* content = static_cast<RectTransform*>(makeChild<Image>(view, {0, 0, 36, 80}, "content")->transform());
  // Five rows 16 apart span more than the 36-pixel view, so scrolling the content changes which of
  // them the mask lets through.
  for (int i = 0; i < 5; ++i)
    makeChild<Image>(content, {0, float(i) * 16 - 32, 30, 12}, "row")->setColor({0.9f, 0.9f, 0.2f * float(i), 1});
  auto* clip = makeChild<RectMask2D>(canvas, {-30, 0, 40, 24}, "clip");
  Image* clipped = makeChild<Image>(clip, {-8, 0, 16, 16}, "clipped");
  makeChild<Image>(clip, {12, 0, 16, 16}, "beside")->setColor({0.3f, 0.3f, 1, 1});
  Texture2D* picture = solid(8, 8, {40, 200, 200, 255});
  auto* raw = makeChild<RawImage>(canvas, {-55, 5, 12, 12}, "raw");
  raw->setTexture(picture);
  Material* tinted = Material::Create("UI/Default");
  // Only the last image uses this material, which keeps its colour change apart from the cases
  // that move or recolour other images.
  images[5]->setMaterial(tinted);
  // The overlay layer (drawn by other code over everything): a square in screen pixels.
  DrawList overlay;
  addQuad(overlay, {100, 70, 20, 20}, {250, 250, 250, 200});
  addCommand(overlay, 1);
  overlay.transform = Matrix4x4::Ortho(0, kW, 0, kH, -1, 1);
  overlay.markChanged();
  // The source hands out a pointer to a local list, so it must be removed before this test
  // returns.
  RenderSystem::setOverlaySource([&](std::vector<const DrawList*>& out) { out.push_back(&overlay); });
  // The first case expects no draw and no upload, so the scene's initial build has to be finished
  // before the loop starts.
  frames(2);

  // Part means more than no pixels but fewer than half the screen, 128 * 96 / 2 = 6144; All means
  // exactly 12288.
  enum class Kind { Nothing, Part, All };
  struct Case {
    const char* what;
    std::function<void()> change;
    Kind kind;
    // 0 is a real expectation, that nothing is uploaded, so -1 marks the cases that do not check
    // it.
    int64_t uploaded = -1;  // bytes, when it matters
  };
  // For a moved or recoloured image the expected upload is the four vertices of its quad: neither
  // indices nor the rest of the canvas are sent again. The second "nothing" case checks that
  // partial redraws leave no work pending.
  const Case cases[] = {
      {"nothing", [] {}, Kind::Nothing, 0},
      {"an image moved", [&] { images[1]->rectTransform()->setAnchoredPosition({-30, -30}); }, Kind::Part,
       4 * int64_t(sizeof(UIVertex))},
      {"an image recoloured", [&] { images[2]->setColor({1, 0, 0, 0.9f}); }, Kind::Part, 4 * int64_t(sizeof(UIVertex))},
      {"an image made opaque", [&] { images[2]->setColor({1, 0, 0, 1}); }, Kind::Part},
      {"the text changed", [&] { text->setText("21 ba"); }, Kind::Part},
      {"the text grew", [&] { text->setText("21 bab"); }, Kind::Part},
      {"the masked rows scrolled", [&] { content->setAnchoredPosition({0, 14}); }, Kind::Part},
      {"a clipped image moved out of its clip", [&] { clipped->rectTransform()->setAnchoredPosition({-8, 30}); },
       Kind::Part},
      {"nothing again", [] {}, Kind::Nothing, 0},
      {"the raw image's pixels", [&] {
         // One texel changes inside a 12 x 12 image, yet the whole screen is expected to redraw:
         // the small rectangle is for changes to the canvas's own geometry, not to a texture it
         // shows.
         picture->SetPixel(2, 2, Color{1, 0, 1, 1});
         picture->Apply();
       }, Kind::All},
      {"a material's colour", [&] { tinted->setColor({1, 0.5f, 0.5f, 1}); }, Kind::All},
      {"the camera moved", [&] { camGo->transform()->setPosition({1, 0, -10}); }, Kind::All},
      {"the camera's background", [&] { cam->setBackgroundColor({0.3f, 0.1f, 0.1f, 1}); }, Kind::All},
      {"a sprite recoloured", [&] { sprites[0]->setColor({0.5f, 1, 0.5f, 1}); }, Kind::All},
      {"an image hidden", [&] { images[3]->gameObject()->SetActive(false); }, Kind::All},
      {"the overlay layer's list", [&] {
         // The vertices are edited in place, so the list must be marked: the renderer tells a
         // changed list by its version.
         for (UIVertex& v : overlay.vertices) v.color = {40, 250, 40, 200};
         overlay.markChanged();
       }, Kind::All},
  };
  // A reference to the running totals, which keep growing over the test; each case copies them
  // into was and checks the difference.
  const FrameStats& total = RenderStats::get().total;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageData before = shot();
    FrameStats was = total;
    c.change();
    // A single frame, so a change that showed up one frame late would fail.
    frames(1);
    ImageData after = shot();
    int64_t drawn = total.redrawnPixels - was.redrawnPixels;
    switch (c.kind) {
      case Kind::Nothing:
        EXPECT_EQ(drawn, 0);
        EXPECT_EQ(total.drawCalls - was.drawCalls, 0) << "a still frame issues no draws";
        EXPECT_EQ(after.pixels, before.pixels);
        break;
      case Kind::Part:
        EXPECT_GT(drawn, 0);
        EXPECT_LT(drawn, int64_t(kW) * kH / 2) << "only the rectangle around the change";
        break;
      case Kind::All:
        EXPECT_EQ(drawn, int64_t(kW) * kH);
        break;
    }
    if (c.uploaded >= 0) {
      EXPECT_EQ(total.uploadedBytes - was.uploadedBytes, c.uploaded);
    }
    if (c.kind != Kind::Nothing) {
      EXPECT_NE(after.pixels, before.pixels) << "the change shows";
    }
    // The same frame drawn in full.
    RenderSystem::markChanged();
    // Nothing in the scene has moved since the last frame, so this one gives the reference
    // picture. It also leaves the screen fully drawn, so an error in one case cannot carry into
    // the next.
    frames(1);
    ImageData full = shot();
    // Stops the test on a size mismatch, since the loop below indexes both pictures with one
    // counter.
    ASSERT_EQ(after.pixels.size(), full.pixels.size());
    int differ = 0;
    // Exact equality, without the tolerance that near() allows: both pictures come from the same
    // renderer, so there is no rounding to excuse.
    for (size_t i = 0; i < full.pixels.size(); ++i) differ += !(after.pixels[i] == full.pixels[i]);
    EXPECT_EQ(differ, 0) << "pixels that differ from a full redraw";
  }
  // Dropped while the captured list still exists.
  RenderSystem::setOverlaySource(nullptr);
}

}  // namespace
}  // namespace korva::test
