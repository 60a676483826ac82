// Screen captures and a camera shown in a raw image, on frames the renderer really drew: a known picture
// of four coloured quarters, copied at once or at the end of a frame, to an offset place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/graphics/CScreenShot.h"
#include "host/ui/graphics/UIUtils.h"
#include "tests/engine/render/RenderFixture.h"

namespace korva::host {
namespace {

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// The 64x64 screen in quarters: red lower left, green lower right, blue upper left, white upper right.
class UIUtilsCaptureRender : public test::RenderTest {
 protected:
  UIUtilsCaptureRender() {
    canvas = test::makeCanvas(kWidth, kHeight);
    lowerLeft = quarter({-16, -16}, {1, 0, 0, 1});
    quarter({16, -16}, {0, 1, 0, 1});
    quarter({-16, 16}, {0, 0, 1, 1});
    quarter({16, 16}, {1, 1, 1, 1});
    runner = canvas->gameObject()->AddComponent<CScreenShot>();
    frames(1);
  }
  Image* quarter(Vector2 at, Color c) {
    auto* image = test::makeChild<Image>(canvas, {at.x, at.y, 32, 32}, "Quarter");
    image->setColor(c);
    return image;
  }
  static Color32 at(const Texture2D* t, int x, int y) { return t->GetPixels32()[size_t(y * t->width() + x)]; }

  Canvas* canvas = nullptr;
  Image* lowerLeft = nullptr;
  CScreenShot* runner = nullptr;
};

TEST_F(UIUtilsCaptureRender, PrintScreenCopiesARectOfThePictureToAnOffsetPlace) {
  // The 16x16 rect from (24, 24) lands at (4, 2): its right and top parts fall off the texture.
  Texture2D* shot = UIUtils::PrintScreen({24, 24, 16, 16}, {4, 2});
  ASSERT_EQ(shot->width(), 16);
  ASSERT_EQ(shot->height(), 16);
  EXPECT_EQ(shot->format(), TextureFormat::RGB24);
  EXPECT_EQ(shot->mipmapCount(), 1);
  struct Pixel {
    int x, y;
    Color32 c;
  };
  const Pixel pixels[] = {{4, 2, kRed},   {11, 9, kRed},    {12, 2, kGreen},  {15, 9, kGreen},
                          {4, 10, kBlue}, {12, 10, kWhite}, {15, 15, kWhite}, {3, 8, kBlack},
                          {8, 1, kBlack}, {0, 0, kBlack}};
  for (const Pixel& p : pixels) EXPECT_TRUE(test::near(at(shot, p.x, p.y), p.c)) << p.x << ", " << p.y;
  // A fractional rect and place truncate.
  Texture2D* small = UIUtils::PrintScreen({30.7f, 0, 4.9f, 1.5f}, {0.9f, 0});
  EXPECT_EQ(small->width(), 4);
  EXPECT_EQ(small->height(), 1);
  EXPECT_TRUE(test::near(at(small, 1, 0), kRed));
  EXPECT_TRUE(test::near(at(small, 3, 0), kGreen));
  try {
    UIUtils::PrintScreen({0, 0, 0.5f, 16}, {0, 0});
    ADD_FAILURE() << "a rect less than a pixel wide makes no texture";
  } catch (const std::exception& e) {
    EXPECT_STREQ(
        e.what(),
        "Failed to capture the screen: the rect is 0x16 pixels; its width and height must be 1 to 8192");
  }
}

TEST_F(UIUtilsCaptureRender, TheNextFrameCaptureSeesWhatThatFrameDrew) {
  std::vector<Texture2D*> got;
  UIUtils::PrintScreenNextFrame(runner, [&](Texture2D* t) { got.push_back(t); }, {0, 0, 0, 0}, {0, 0});
  lowerLeft->setColor({1, 0, 1, 1});
  // At once, the picture is still the last frame's; at the end of this frame it is this one's.
  EXPECT_TRUE(test::near(at(UIUtils::PrintScreen({0, 0, 1, 1}, {0, 0}), 0, 0), kRed));
  EXPECT_TRUE(got.empty());
  frames(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->width(), kWidth) << "an empty rect is the whole screen";
  EXPECT_EQ(got[0]->height(), kHeight);
  EXPECT_TRUE(test::near(at(got[0], 10, 10), Color32{255, 0, 255, 255}));
  EXPECT_TRUE(test::near(at(got[0], 50, 50), kWhite));

  // The screen-shot component: the rect's area at the lower-left corner of its texture.
  runner->ScreenShot({32, 0, 8, 4}, [&](Texture2D* t) { got.push_back(t); });
  frames(1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]->width(), 8);
  EXPECT_TRUE(test::near(at(got[1], 0, 0), kGreen));

  // Both stop when their component's object goes away before the end of the frame.
  UIUtils::PrintScreenNextFrame(runner, [&](Texture2D* t) { got.push_back(t); }, {0, 0, 8, 8}, {0, 0});
  runner->ScreenShot({0, 0, 8, 8}, [&](Texture2D* t) { got.push_back(t); });
  Object::DestroyImmediate(runner);
  frames(2);
  EXPECT_EQ(got.size(), 2u);
  EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(UIUtilsCaptureRender, ACameraShowsInARawImageThroughATemporaryRenderTexture) {
  std::vector<std::string> lines;
  int listener =
      Log::subscribe([&](const std::string& m, const std::string&, LogType) { lines.push_back(m); });
  auto* raw = test::makeChild<RawImage>(canvas, {0, 0, 40.6f, 30}, "View");
  auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
  cam->setBackgroundColor({0, 1, 1, 1});
  cam->setDepth(-1);
  UIUtils::GetCameraRawImage(nullptr, cam, 24, RenderTextureFormat::ARGB32);
  UIUtils::GetCameraRawImage(raw, nullptr, 24, RenderTextureFormat::ARGB32);
  EXPECT_EQ(lines, (std::vector<std::string>{"RowImage或Camera不存在！", "RowImage或Camera不存在！"}));
  EXPECT_EQ(cam->targetTexture(), nullptr);

  UIUtils::GetCameraRawImage(raw, cam, 16, RenderTextureFormat::RGB565);
  RenderTexture* rt = cam->targetTexture();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(raw->texture(), rt);
  EXPECT_EQ(rt->width(), 40) << "the image's size, truncated";
  EXPECT_EQ(rt->height(), 30);
  EXPECT_EQ(rt->depth(), 16);
  EXPECT_EQ(rt->renderFormat(), RenderTextureFormat::RGB565);
  EXPECT_EQ(rt->antiAliasing(), 4);
  EXPECT_FALSE(rt->useMipMap());
  EXPECT_EQ(rt->filterMode, FilterMode::Bilinear);
  EXPECT_TRUE(rt->IsCreated());
  frames(1);
  EXPECT_TRUE(test::near(test::pixelAt(renderer().captureScreen(), 32, 32), Color32{0, 255, 255, 255}, 8))
      << "the raw image shows what the camera drew";
  RenderTexture::ReleaseTemporary(rt);
  EXPECT_TRUE(errors().empty()) << errors().front();
  Log::unsubscribe(listener);
}

}  // namespace
}  // namespace korva::host
