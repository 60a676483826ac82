// A slider and a scrollbar of each orientation drawn by the real renderer (llvmpipe), against a reference
// picture (tests/engine/render/golden/ui_slider_scrollbar.png) and colours at points worked out by hand.
#include <gtest/gtest.h>

#include "engine/render/RenderFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

class SliderRenderTest : public test::RenderTest {
 protected:
  // An image whose rect's bottom-left is at x, y in screen pixels (the canvas's centre is the screen's).
  Image* at(Component* parent, float x, float y, float w, float h, Color c) {
    auto* img = test::makeChild<Image>(
        parent, {x + w / 2 - Screen::width() / 2.f, y + h / 2 - Screen::height() / 2.f, w, h});
    img->setColor(c);
    return img;
  }
  // A child image stretched over its parent.
  Image* inside(Component* parent, Color c) {
    auto* img = test::makeChild<Image>(parent, {0, 0, 0, 0});
    auto* r = static_cast<RectTransform*>(img->transform());
    r->setAnchorMin({0, 0});
    r->setAnchorMax({1, 1});
    img->setColor(c);
    return img;
  }
  RectTransform* rectOf(Component* c) { return static_cast<RectTransform*>(c->transform()); }
};

const Color kTrack{0.3f, 0.3f, 0.35f, 1}, kFill{0.2f, 0.75f, 0.3f, 1}, kHandle{0.95f, 0.95f, 0.95f, 1};

TEST_F(SliderRenderTest, SlidersAndScrollbarsShowTheirValues) {
  Canvas* c = test::makeCanvas(160, 80);
  at(c, 0, 0, 160, 80, {0.1f, 0.1f, 0.12f, 1});
  // A horizontal slider at 0.6 (x 10..110, y 60..70) with a 6-wide handle.
  Image* track = at(c, 10, 60, 100, 10, kTrack);
  auto* slider = track->gameObject()->AddComponent<Slider>();
  slider->setFillRect(rectOf(inside(track, kFill)));
  Image* handle = inside(track, kHandle);
  rectOf(handle)->setSizeDelta({6, 4});
  slider->setHandleRect(rectOf(handle));
  slider->setValue(0.6f);
  // A vertical slider from the top at 0.25 (x 130..140, y 10..70).
  Image* upright = at(c, 130, 10, 10, 60, kTrack);
  auto* down = upright->gameObject()->AddComponent<Slider>();
  down->setDirection(Slider::Direction::TopToBottom);
  down->setFillRect(rectOf(inside(upright, kFill)));
  down->setValue(0.25f);
  // A horizontal scrollbar (x 10..110, y 30..40): a handle of 0.3 at 0.5 spans x 45..75.
  Image* barTrack = at(c, 10, 30, 100, 10, kTrack);
  auto* bar = barTrack->gameObject()->AddComponent<Scrollbar>();
  bar->setHandleRect(rectOf(inside(barTrack, kHandle)));
  bar->setSize(0.3f);
  bar->setValue(0.5f);
  // A vertical scrollbar (x 150..156, y 10..70) of three steps at the top: a handle of 0.2 spans y 58..70.
  Image* side = at(c, 150, 10, 6, 60, kTrack);
  auto* steps = side->gameObject()->AddComponent<Scrollbar>();
  steps->setDirection(Scrollbar::Direction::BottomToTop);
  steps->setHandleRect(rectOf(inside(side, kHandle)));
  steps->setNumberOfSteps(3);
  steps->setValue(0.9f);
  EXPECT_EQ(steps->value(), 1);

  frames(1);
  ImageData image = renderer().captureScreen();
  auto expect = [&](int x, int y, Color want) {
    Color32 w{uint8_t(std::lround(want.r * 255)), uint8_t(std::lround(want.g * 255)),
              uint8_t(std::lround(want.b * 255)), 255};
    EXPECT_TRUE(test::near(test::pixelAt(image, x, y), w)) << "at " << x << ", " << y;
  };
  expect(60, 65, kFill);    // inside the fill (x 10..70)
  expect(90, 65, kTrack);   // past it
  expect(70, 67, kHandle);  // the handle at x 67..73
  expect(135, 65, kFill);   // the vertical fill runs down from the top to y 55
  expect(135, 45, kTrack);
  expect(60, 35, kHandle);  // the bar's handle, x 45..75
  expect(40, 35, kTrack);
  expect(153, 65, kHandle);  // the stepped bar's handle at the top
  expect(153, 50, kTrack);
  test::expectGolden(image, "ui_slider_scrollbar");
  EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace korva
