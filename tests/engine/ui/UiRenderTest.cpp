// Golden pictures of the UI toolkit drawn by the real renderer (llvmpipe). The references live beside
// the renderer's (tests/engine/render/golden/ui_*.png); scripts/update-golden refreshes them after a
// reviewed change, and every run writes what it drew to build/test-output/render/.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "engine/assets/Font.h"
#include "engine/core/Camera.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

// A 16x16 frame: a 4-pixel dark blue border with light corners, an orange centre.
Sprite* frameSprite() {
  Texture2D* t = test::paintTexture(16, 16, [](int x, int y) {
    bool edgeX = x < 4 || x >= 12, edgeY = y < 4 || y >= 12;
    if (edgeX && edgeY) return Color32{200, 220, 255, 255};
    if (edgeX || edgeY) return Color32{30, 40, 160, 255};
    return Color32{250, 150, 40, 255};
  });
  return Sprite::Create(t, {0, 0, 16, 16}, {0.5f, 0.5f}, 100, {4, 4, 4, 4});
}

// Quarters of four colours, to show orientation.
Sprite* quarterSprite() {
  Texture2D* t = test::paintTexture(8, 8, [](int x, int y) {
    if (x < 4 && y < 4) return Color32{220, 40, 40, 255};
    if (x >= 4 && y < 4) return Color32{40, 200, 40, 255};
    if (x < 4) return Color32{40, 80, 230, 255};
    return Color32{240, 230, 60, 255};
  });
  return Sprite::Create(t, {0, 0, 8, 8});
}

class UiRenderTest : public test::RenderTest {
 protected:
  // A canvas covering a screen of the size, with a grey background image.
  Canvas* screen(int w, int h) {
    Canvas* c = test::makeCanvas(w, h);
    auto* bg = test::makeChild<Image>(c, {0, 0, float(w), float(h)}, "Background");
    bg->setColor({0.15f, 0.15f, 0.18f, 1});
    return c;
  }
  ImageData draw() {
    frames(1);
    return renderer().captureScreen();
  }
  template <class T = Image>
  T* at(Component* parent, float x, float y, float w, float h) {
    // x, y: the rect's bottom-left in screen pixels of a canvas whose centre is the screen's.
    return test::makeChild<T>(parent,
                              {x + w / 2 - Screen::width() / 2.f, y + h / 2 - Screen::height() / 2.f, w, h});
  }
  Font* font() { return test::dejaVuSans(); }
};

TEST_F(UiRenderTest, SimpleSlicedAndTiledImages) {
  Canvas* c = screen(128, 64);
  Sprite* frame = frameSprite();
  Sprite* quarters = quarterSprite();
  at(c, 2, 34, 28, 28)->setSprite(quarters);
  for (auto [x, size] : {std::pair{34.f, 28.f}, {66.f, 12.f}, {82.f, 6.f}}) {
    auto* img = at(c, x, 34, size, size);
    img->setSprite(frame);
    img->setImageType(Image::Type::Sliced);
  }
  auto* wide = at(c, 2, 2, 60, 28);
  wide->setSprite(frame);
  wide->setImageType(Image::Type::Sliced);
  auto* tiled = at(c, 66, 2, 60, 28);
  tiled->setSprite(quarters);
  tiled->setImageType(Image::Type::Tiled);
  auto* aspect = at(c, 96, 34, 30, 20);
  aspect->setSprite(quarters);
  aspect->setPreserveAspect(true);
  test::expectGolden(draw(), "ui_images");
  EXPECT_TRUE(errors().empty());
}

TEST_F(UiRenderTest, FilledImagesOfEveryMethod) {
  Canvas* c = screen(160, 64);
  Sprite* q = quarterSprite();
  using M = Image::FillMethod;
  struct Fill {
    M method;
    int origin;
    bool clockwise;
    float amount;
  } fills[] = {{M::Horizontal, 0, true, 0.6f}, {M::Vertical, 1, true, 0.6f},  {M::Radial90, 0, true, 0.7f},
               {M::Radial180, 0, false, 0.7f}, {M::Radial360, 0, true, 0.6f}, {M::Radial360, 2, false, 0.35f},
               {M::Radial180, 1, true, 0.4f},  {M::Radial90, 2, false, 0.5f}};
  int i = 0;
  for (const Fill& f : fills) {
    auto* img = at(c, 4 + float(i % 4) * 39, i < 4 ? 34.f : 4.f, 28, 28);
    img->setSprite(q);
    img->setImageType(Image::Type::Filled);
    img->setFillMethod(f.method);
    img->setFillOrigin(f.origin);
    img->setFillClockwise(f.clockwise);
    img->setFillAmount(f.amount);
    ++i;
  }
  test::expectGolden(draw(), "ui_filled");
}

TEST_F(UiRenderTest, TextAlignmentWrappingAndRichText) {
  Font* f = font();
  if (!f) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  Canvas* c = screen(200, 120);
  auto add = [&](Rect r, std::string s, TextAnchor a, int size) {
    auto* box = at(c, r.x, r.y, r.width, r.height);
    box->setColor({0.25f, 0.25f, 0.3f, 1});
    auto* t = test::makeChild<Text>(box, {0, 0, r.width, r.height});
    t->setFont(f);
    t->setFontSize(size);
    t->setAlignment(a);
    t->setText(std::move(s));
    return t;
  };
  add({4, 84, 60, 32}, "Left", TextAnchor::UpperLeft, 12);
  add({70, 84, 60, 32}, "Mid", TextAnchor::MiddleCenter, 12);
  add({136, 84, 60, 32}, "Right", TextAnchor::LowerRight, 12);
  add({4, 4, 90, 76}, "Words wrap inside a narrow box and the rest is cut off at the bottom edge",
      TextAnchor::UpperLeft, 11);
  Text* rich =
      add({100, 4, 96, 76}, "<b>Bold</b> <i>italic</i>\n<color=#ff6040>red</color> <size=18>big</size>",
          TextAnchor::UpperCenter, 12);
  rich->gameObject()->AddComponent<Outline>()->setEffectColor({0, 0, 0, 1});
  test::expectGolden(draw(), "ui_text", 8);
}

TEST_F(UiRenderTest, MasksNestedTwoDeepAndRectClips) {
  Canvas* c = screen(128, 64);
  Texture2D* stripes = test::paintTexture(8, 8, [](int x, int) {
    return x < 4 ? Color32{240, 240, 240, 255} : Color32{200, 60, 60, 255};
  });
  // Stencil: a square mask holding a radial-filled mask holding a large striped image.
  auto* outer = at(c, 4, 4, 56, 56);
  outer->gameObject()->AddComponent<Mask>()->setShowMaskGraphic(false);
  auto* inner = test::makeChild<Image>(outer, {14, 14, 56, 56});
  inner->setImageType(Image::Type::Filled);
  inner->setFillAmount(0.75f);
  inner->gameObject()->AddComponent<Mask>()->setShowMaskGraphic(false);
  auto* content = test::makeChild<RawImage>(inner, {0, 0, 100, 100});
  content->setTexture(stripes);
  content->setUVRect({0, 0, 6, 6});
  // Rect clips: nested, the second offset so that only their overlap shows.
  auto* clipA = at<RectMask2D>(c, 68, 4, 56, 40);
  auto* clipB = test::makeChild<RectMask2D>(clipA, {16, 12, 56, 40});
  auto* big = test::makeChild<RawImage>(clipB, {0, 0, 120, 120});
  big->setTexture(stripes);
  big->setUVRect({0, 0, 10, 10});
  stripes->filterMode = FilterMode::Point;
  test::expectGolden(draw(), "ui_masks");
  EXPECT_TRUE(errors().empty());
}

TEST_F(UiRenderTest, CanvasesDrawInSortingOrder) {
  Canvas* back = screen(64, 64);
  back->setSortingOrder(5);
  Canvas* front = test::makeCanvas(64, 64, "Front");
  front->setSortingOrder(10);
  Canvas* under = test::makeCanvas(64, 64, "Under");
  under->setSortingOrder(0);
  at(back, 8, 8, 32, 32)->setColor({0.9f, 0.2f, 0.2f, 1});
  at(front, 24, 24, 32, 32)->setColor({0.2f, 0.5f, 0.9f, 1});
  at(under, 0, 0, 64, 64)->setColor({0, 1, 0, 1});  // drawn first: hidden by the background above
  // A nested canvas overriding sorting draws below its parent's content.
  auto* nested = test::makeChild<Canvas>(front, {0, 0, 64, 64});
  nested->setOverrideSorting(true);
  nested->setSortingOrder(7);
  at(nested, 16, 4, 16, 56)->setColor({1, 1, 0.3f, 1});
  ImageData img = draw();
  test::expectGolden(img, "ui_sorting");
  EXPECT_TRUE(test::near(test::pixelAt(img, 2, 2), Color32{38, 38, 46, 255}, 3));
  EXPECT_TRUE(test::near(test::pixelAt(img, 30, 30), Color32{51, 127, 229, 255}, 3));
  EXPECT_TRUE(test::near(test::pixelAt(img, 20, 12), Color32{255, 255, 76, 255}, 3));
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Screen-space-camera canvases are drawn by their camera among its sprites, by sorting layer and order.
TEST_F(UiRenderTest, CameraCanvasesSortAmongSprites) {
  Screen::SetResolution(64, 64);
  GameObject* camGo = GameObject::Create("Camera");
  camGo->transform()->setPosition({0, 0, -10});
  auto* cam = camGo->AddComponent<Camera>();
  cam->setOrthographic(true);
  cam->setOrthographicSize(2);
  cam->setBackgroundColor({0, 0, 0, 1});
  cam->setClearFlags(CameraClearFlags::SolidColor);
  auto* white = test::makeTexture(4, 4);
  // A sprite in "uiLayer" covering the middle of the view.
  auto* sprite = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
  sprite->setSprite(Sprite::Create(white, {0, 0, 4, 4}, {0.5f, 0.5f}, 2));  // 2 x 2 units
  sprite->setColor({0.9f, 0.9f, 0.1f, 1});
  sprite->setSortingLayerName("uiLayer");
  // Below it: a canvas in "Default"; above it: a canvas in "uiLayer" with a higher order.
  auto camCanvas = [&](const char* name, const char* layer, int order, Rect r, Color c) {
    Canvas* canvas = test::makeCanvas(64, 64, name);
    canvas->setRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->setWorldCamera(cam);
    canvas->setPlaneDistance(5);
    canvas->setSortingLayerName(layer);
    canvas->setSortingOrder(order);
    at(canvas, r.x, r.y, r.width, r.height)->setColor(c);
  };
  camCanvas("Under", "Default", 100, {0, 0, 40, 40}, {0.2f, 0.8f, 0.2f, 1});
  camCanvas("Over", "uiLayer", 1, {28, 28, 36, 36}, {0.2f, 0.3f, 0.9f, 1});
  ImageData img = draw();
  test::expectGolden(img, "ui_camera_canvases");
  EXPECT_TRUE(test::near(test::pixelAt(img, 4, 4), Color32{51, 204, 51, 255}, 3));     // the under canvas
  EXPECT_TRUE(test::near(test::pixelAt(img, 24, 24), Color32{229, 229, 25, 255}, 3));  // the sprite over it
  EXPECT_TRUE(test::near(test::pixelAt(img, 40, 40), Color32{51, 76, 229, 255}, 3));   // the canvas over both
  EXPECT_TRUE(test::near(test::pixelAt(img, 60, 2), Color32{0, 0, 0, 255}, 3));        // the camera's clear
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Characters the game's font lacks come from the fallback font, in the same atlas and draw.
TEST_F(UiRenderTest, ChineseTextDrawsThroughTheFallbackFont) {
  Font* f = font();
  if (!f || Font::systemFallbacks().empty()) GTEST_SKIP() << "the test fonts are not installed";
  Canvas* c = screen(160, 40);
  auto* t = at<Text>(c, 4, 4, 152, 32);
  t->setFont(f);
  t->setFontSize(20);
  t->setAlignment(TextAnchor::MiddleCenter);
  t->setText("Hi \xE4\xBD\xA0\xE5\xA5\xBD <color=#ffcc00>\xE4\xB8\x96\xE7\x95\x8C</color>!");
  test::expectGolden(draw(), "ui_text_fallback", 8);
  EXPECT_EQ(c->drawList().commands.size(), 2u);  // the background, then all the text
}

}  // namespace
}  // namespace korva
