// Golden pictures of the procedural images, the vertex effects and linked text drawn by the renderer
// (llvmpipe). The references are tests/host/ui/graphics/golden/graphics_*.png; scripts/update-golden
// refreshes them after a reviewed change, and every run writes what it drew to build/test-output/render/.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/RenderFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/graphics/BrokenLineImage.h"
#include "host/ui/graphics/CircleImage.h"
#include "host/ui/graphics/CustomImage.h"
#include "host/ui/graphics/GradientColor.h"
#include "host/ui/graphics/GraphicOutline.h"
#include "host/ui/graphics/LinkImageText.h"
#include "host/ui/graphics/RoundRectangleImage.h"
#include "host/ui/graphics/TextSpacing.h"
#include "tests/host/ui/graphics/GraphicsFixture.h"

namespace korva::host::test {
namespace {

// Draws small scenes of procedural images, vertex effects and linked text, and compares each with
// a stored picture found under this path. A test makes a canvas with a dark background, places
// components by their bottom-left pixel, sets them up, and then renders one frame and captures the
// screen. Each test also requires that nothing was logged as an error while drawing. The two
// scenes with text need the DejaVu font and are skipped without it, since another font would give
// other pixels.
constexpr const char* kGolden = "tests/host/ui/graphics/golden";

class GraphicsRender : public korva::test::RenderTest {
 protected:
  Canvas* screen(int w, int h) {
    Canvas* c = korva::test::makeCanvas(w, h);
    auto* bg = korva::test::makeChild<Image>(c, {0, 0, float(w), float(h)}, "Background");
    bg->setColor({0.15f, 0.15f, 0.18f, 1});
    return c;
  }
  // A child whose rect's bottom-left is at (x, y) in screen pixels.
  template <class T>
  T* at(Canvas* c, float x, float y, float w, float h) {
    // Children are placed by their centre, relative to the centre of the screen. On the 200 x 64
    // screen, a 40 x 40 rect at (4, 20) gets x = 4 + 20 - 100 = -76 and y = 20 + 20 - 32 = 8.
    // Dividing by 2.f keeps the half pixel of an odd screen size.
    return korva::test::makeChild<T>(
        c, {x + w / 2 - Screen::width() / 2.f, y + h / 2 - Screen::height() / 2.f, w, h});
  }
  ImageData draw() {
    // A frame has to run first, so that the components just set up are built and drawn before the
    // capture.
    frames(1);
    return renderer().captureScreen();
  }
};

TEST_F(GraphicsRender, ProceduralImages) {
  Canvas* c = screen(200, 64);
  // Quarters of four colours, to show how the texture maps onto the shape.
  Texture2D* quarters = korva::test::paintTexture(8, 8, [](int x, int y) {
    if (x < 4 && y < 4) return Color32{220, 40, 40, 255};
    if (x >= 4 && y < 4) return Color32{40, 200, 40, 255};
    if (x < 4) return Color32{40, 80, 230, 255};
    return Color32{240, 230, 60, 255};
  });
  at<CircleImage>(c, 4, 20, 40, 40)->setSprite(Sprite::Create(quarters, {0, 0, 8, 8}));
  auto* pie = at<CircleImage>(c, 48, 20, 40, 40);
  pie->setColor({1, 0.8f, 0.2f, 1});
  pie->setFillPercent(0.3f);
  auto* star = at<CustomImage>(c, 92, 20, 40, 40);
  star->setColor({0.9f, 0.4f, 0.9f, 1});
  // Ten corners, 36 degrees apart and starting straight up, alternate between radius 0.5 and 0.2,
  // which makes a five-pointed star. The first is (0, 0.5), and the next lies at 126 degrees,
  // about (-0.12, 0.16).
  for (int i = 0; i < 10; ++i) {
    float r = i % 2 ? 0.2f : 0.5f, a = 3.14159265f / 2 + float(i) * 3.14159265f / 5;
    star->AllPoints().push_back({r * std::cos(a), r * std::sin(a)});
  }
  auto* chart = at<BrokenLineImage>(c, 136, 20, 60, 40);
  chart->setColor({0.3f, 0.8f, 0.9f, 1});
  // Width and height are in the units of the points, not pixels: the points run from 0 to 6 across
  // and reach 4 at the highest.
  chart->setWidth(6);
  chart->setHeight(4);
  chart->AllPoints() = {{0, 0}, {0, 1}, {1, 3}, {2, 2}, {3, 4}, {4, 1.5f}, {5, 2.5f}, {6, 2}, {6, 0}};
  auto* panel = at<RoundRectangleImage>(c, 4, 2, 192, 14);
  panel->setColor({0.95f, 0.9f, 0.8f, 1});
  // Half of the panel's height of 14, so its two ends become half circles.
  panel->roundRectangleRadius = 7;
  korva::test::expectGolden(draw(), "graphics_images", 3, kGolden);
  EXPECT_TRUE(errors().empty());
}

TEST_F(GraphicsRender, GradientOutlineAndSpacing) {
  Font* font = korva::test::dejaVuSans();
  if (!font) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  Canvas* c = screen(200, 64);
  auto* panel = at<RoundRectangleImage>(c, 4, 4, 72, 56);
  panel->roundRectangleRadius = 10;
  // Left at its defaults, so the picture also covers the gradient in both directions; the title
  // below uses the vertical one.
  panel->gameObject()->AddComponent<GradientColor>();
  auto text = [&](float x, float y, float w, float h, const char* s, int size) {
    auto* t = at<Text>(c, x, y, w, h);
    t->setFont(font);
    t->setFontSize(size);
    t->setAlignment(TextAnchor::MiddleCenter);
    t->setText(s);
    return t;
  };
  Text* title = text(80, 32, 116, 30, "Title", 22);
  auto* gradient = title->gameObject()->AddComponent<GradientColor>();
  gradient->setDirection(GradientColor::DIRECTION::Vertical);
  gradient->setColorTop({1, 0.9f, 0.3f, 1});
  gradient->setColorBottom({1, 0.4f, 0.1f, 1});
  // Added after the gradient on the same object, so the picture fixes how the two effects combine
  // in this order.
  auto* outline = title->gameObject()->AddComponent<GraphicOutline>();
  outline->setEffectColor({0.1f, 0.05f, 0.3f, 1});
  outline->setEffectDistance({1.5f, -1.5f});
  Text* spaced = text(80, 4, 116, 26, "spaced", 14);
  // A spacing well above the default of 1, so that the wider gaps show in the picture.
  spaced->gameObject()->AddComponent<TextSpacing>()->setSpacing(4);
  korva::test::expectGolden(draw(), "graphics_effects", 8, kGolden);
  EXPECT_TRUE(errors().empty());
}

TEST_F(GraphicsRender, LinkedTextWithAnInlineImage) {
  Font* font = korva::test::dejaVuSans();
  if (!font) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  Canvas* c = screen(200, 48);
  // A smiling face: a yellow disc with two eyes.
  Texture2D* face = korva::test::paintTexture(16, 16, [](int x, int y) {
    float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
    // The centre is at 7.5, between two pixels, so the disc is symmetrical. The limit of 56 leaves
    // the outermost rows and columns transparent: pixel (0, 7) has 56.25 + 0.25 = 56.5 and falls
    // outside.
    if (dx * dx + dy * dy > 56) return Color32{0, 0, 0, 0};
    // The eyes at columns 5 and 10 lie equally far from the centre. They have the higher y and the
    // mouth the lower, as y counts upwards in the texture.
    if ((x == 5 || x == 10) && (y == 10 || y == 11)) return Color32{60, 30, 0, 255};
    if (y == 4 && x >= 5 && x <= 10) return Color32{60, 30, 0, 255};
    return Color32{255, 210, 40, 255};
  });
  // Set before the text, because assigning the text is what asks for the sprite. The name arrives
  // from the quad tag, here 'smile', and is given to the new sprite.
  LinkImageText::setFunLoadSprite([face](std::string name) {
    Sprite* s = Sprite::Create(face, {0, 0, 16, 16});
    s->setName(name);
    return s;
  });
  auto* t = at<LinkImageText>(c, 4, 4, 192, 40);
  t->setFont(font);
  t->setFontSize(14);
  t->setText("Hi <quad name=smile size=16 width=1 /> see <a href=shop>the shop</a> today!");
  korva::test::expectGolden(draw(), "graphics_link_text", 8, kGolden);
  EXPECT_TRUE(errors().empty());
  // The loader is static and holds a pointer to this test's texture, so it must not remain for a
  // later test to call.
  LinkImageText::setFunLoadSprite({});
}

}  // namespace
}  // namespace korva::host::test
