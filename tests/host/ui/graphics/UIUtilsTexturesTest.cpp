// Bilinear resampling and rotation on small pictures whose every expected pixel was worked out apart from
// this code (expected_pixels.py beside this file writes the tables), and the errors of sizes and angles
// that make no texture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/ObjectStore.h"
#include "host/ui/graphics/UIUtils.h"
#include "tests/host/ui/graphics/ErrorOf.h"

namespace korva::host {
namespace {

// Builds two source pictures for each test and runs the texture functions of UIUtils on them. The
// helpers below wrap a call and its arguments in a closure, so a table can list calls beside the
// results they must give. The first test runs each closure, compares size, then pixels, then
// format, and checks that both sources are unchanged. The second test matches the full error text
// of calls that must fail. Pixel lists run row by row from the bottom row, as the sources are
// filled.
class UIUtilsTextures : public test::EngineTest {
 protected:
  UIUtilsTextures() {
    // 2x2, bottom row first: red, green / blue, white with alpha 0.
    two = picture(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}});
    // 3x5: (x * 100, y * 60, 255 - 40 x - 20 y, 255 - 30 y) at (x, y).
    std::vector<Color32> px;
    // The row loop is the outer one because the list is bottom row first, x fastest. Red depends
    // on x alone and green on y alone, so a wrong pixel shows which coordinate went wrong. The
    // extremes stay within a byte: (2, 4) gives (200, 240, 95, 135), so the casts cut nothing off.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 3; ++x)
        px.push_back(
            {uint8_t(x * 100), uint8_t(y * 60), uint8_t(255 - x * 40 - y * 20), uint8_t(255 - y * 30)});
    three = picture(3, 5, px);
  }
  // The list must hold w * h colours in row order.
  static Texture2D* picture(int w, int h, std::vector<Color32> px) {
    auto* t = ObjectStore::create<Texture2D>(w, h);
    t->SetPixels32(px);
    t->Apply();
    return t;
  }
  Texture2D* two = nullptr;
  Texture2D* three = nullptr;
};

// The closure refers to the fixture's own pointer, which outlives this call, and copies the
// factor, which does not. Nothing is resampled while the table is built; the work happens when the
// case runs.
std::function<Texture2D*()> Scale(Texture2D*& t, float factor) {
  return [&t, factor] { return UIUtils::ScaleTextureBilinear(t, factor); };
}
// The size may be fractional. For 2.2 x 1 the result is 3 wide, but the sampling step is 3 / 2.2,
// from the size asked for: pixel 1 reads x = 1.36 and gets red 136.
std::function<Texture2D*()> Size(Texture2D*& t, Vector2 size) {
  return [&t, size] { return UIUtils::SizeTextureBilinear(t, size); };
}
// The result keeps the source's width and height, even for a quarter turn of the 3x5 picture.
// Pixels whose source falls outside the picture are expected as (0, 0, 0, 0).
std::function<Texture2D*()> Rotate(Texture2D*& t, float degrees) {
  return [&t, degrees] { return UIUtils::RotateTexture(t, degrees); };
}

// std::to_string has no overload for characters, so byte channels print as numbers.
std::string describe(Color32 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

TEST_F(UIUtilsTextures, ResamplingAndRotationGiveTheWorkedOutPixels) {
  struct Case {
    const char* name;
    std::function<Texture2D*()> make;
    // The size after rounding up: 3x5 by 1.5 is 4.5 x 7.5, so 5 x 8.
    int width, height;
    // Needs width * height entries, as the loop below indexes it without a check. Blends are cut,
    // not rounded: halfway between 255 and 0 is 127. Past the last column or row the edge pixel
    // repeats, as in the fourth column of the first case.
    std::vector<Color32> pixels;  // bottom row first
  };
  // Factors below and above 1, sizes that round up, a quarter turn and an eighth. A quarter turn is not a
  // clean permutation: cos of the angle in float is 7.5e-8, not 0, so indices that land on a whole
  // number from above truncate one lower.
  // One row of pixels a line, as expected_pixels.py writes them.
  // clang-format off
  const Case cases[] = {
      {"2x2, factor 2", Scale(two, 2), 4, 4,
       {{255, 0, 0, 255}, {127, 127, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255},
        {127, 0, 127, 255}, {127, 127, 127, 191}, {127, 255, 127, 127}, {127, 255, 127, 127},
        {0, 0, 255, 255}, {127, 127, 255, 127}, {255, 255, 255, 0}, {255, 255, 255, 0},
        {0, 0, 255, 255}, {127, 127, 255, 127}, {255, 255, 255, 0}, {255, 255, 255, 0}}},
      {"2x2, factor 0.5", Scale(two, 0.5f), 1, 1,
       {{255, 0, 0, 255}}},
      {"3x5, factor 1.5", Scale(three, 1.5f), 5, 8,
       {{0, 0, 255, 255}, {66, 0, 228, 255}, {133, 0, 201, 255}, {200, 0, 175, 255}, {200, 0, 175, 255},
        {0, 40, 241, 235}, {66, 40, 215, 235}, {133, 40, 188, 235}, {200, 40, 161, 235}, {200, 40, 161, 235},
        {0, 80, 228, 215}, {66, 80, 201, 215}, {133, 79, 174, 215}, {200, 80, 148, 215}, {200, 80, 148, 215},
        {0, 120, 215, 195}, {66, 120, 188, 195}, {133, 120, 161, 195}, {200, 120, 135, 195}, {200, 120, 135, 195},
        {0, 160, 201, 175}, {66, 160, 175, 175}, {133, 160, 148, 174}, {200, 160, 121, 175}, {200, 160, 121, 175},
        {0, 200, 188, 155}, {66, 200, 161, 155}, {133, 200, 135, 155}, {200, 200, 108, 155}, {200, 200, 108, 155},
        {0, 240, 175, 135}, {66, 240, 148, 135}, {133, 240, 121, 135}, {200, 240, 95, 135}, {200, 240, 95, 135},
        {0, 240, 175, 135}, {66, 240, 148, 135}, {133, 240, 121, 135}, {200, 240, 95, 135}, {200, 239, 95, 135}}},
      {"3x5, factor 0.4", Scale(three, 0.4f), 2, 2,
       {{0, 0, 255, 255}, {200, 0, 175, 255},
        {0, 150, 205, 180}, {200, 150, 125, 180}}},
      {"3x5 to 2.2 x 1", Size(three, {2.2f, 1}), 3, 1,
       {{0, 0, 255, 255}, {136, 0, 200, 255}, {200, 0, 175, 255}}},
      {"2x2 to 3 x 5", Size(two, {3, 5}), 3, 5,
       {{255, 0, 0, 255}, {84, 170, 0, 255}, {0, 255, 0, 255},
        {153, 0, 102, 255}, {119, 170, 102, 187}, {102, 255, 102, 153},
        {50, 0, 204, 255}, {153, 170, 204, 118}, {204, 255, 204, 50},
        {0, 0, 255, 255}, {170, 170, 255, 84}, {255, 255, 255, 0},
        {0, 0, 255, 255}, {170, 170, 255, 84}, {255, 255, 255, 0}}},
      {"2x2, 90 degrees", Rotate(two, 90), 2, 2,
       {{0, 0, 0, 0}, {255, 0, 0, 255},
        {0, 0, 0, 0}, {255, 255, 255, 0}}},
      {"2x2, 45 degrees", Rotate(two, 45), 2, 2,
       {{255, 0, 0, 255}, {255, 0, 0, 255},
        {0, 0, 255, 255}, {255, 255, 255, 0}}},
      {"3x5, 90 degrees", Rotate(three, 90), 3, 5,
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 255, 255},
        {0, 180, 195, 165}, {0, 60, 235, 225}, {0, 0, 255, 255},
        {0, 180, 195, 165}, {100, 120, 175, 195}, {100, 60, 195, 225},
        {200, 180, 115, 165}, {200, 120, 135, 195}, {200, 60, 155, 225},
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"3x5, 45 degrees", Rotate(three, 45), 3, 5,
       {{0, 0, 0, 0}, {0, 0, 255, 255}, {0, 0, 255, 255},
        {0, 120, 215, 195}, {0, 60, 235, 225}, {100, 0, 215, 255},
        {0, 120, 215, 195}, {100, 120, 175, 195}, {100, 60, 195, 225},
        {0, 180, 195, 165}, {100, 120, 175, 195}, {200, 120, 135, 195},
        {100, 240, 135, 135}, {200, 180, 115, 165}, {0, 0, 0, 0}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the call, so a write into either source shows up afterwards.
    std::vector<Color32> before = two->GetPixels32(), before3 = three->GetPixels32();
    Texture2D* out = c.make();
    // ASSERT rather than EXPECT: with a wrong size the pixel loop could run past the end of the
    // expected list.
    ASSERT_EQ(out->width(), c.width);
    ASSERT_EQ(out->height(), c.height);
    std::vector<Color32> got = out->GetPixels32();
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], c.pixels[i]) << "pixel (" << i % size_t(c.width) << ", " << i / size_t(c.width)
                                     << ") is " << describe(got[i]) << ", not " << describe(c.pixels[i]);
    EXPECT_EQ(out->format(), TextureFormat::RGBA32);
    EXPECT_EQ(two->GetPixels32(), before) << "the source stays as it was";
    EXPECT_EQ(three->GetPixels32(), before3);
  }
  EXPECT_EQ(UIUtils::RotateTexture(three, 0)->GetPixels32(), three->GetPixels32()) << "no turn: a copy";
}

TEST_F(UIUtilsTextures, SizesAndAnglesThatMakeNoTextureAreErrors) {
  // The messages quote the texture's name, so it has to be set before the calls.
  two->setName("avatar");
  struct Case {
    // Returns void, so the texture pointer a call would give is dropped; the message is what
    // counts.
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { UIUtils::ScaleTextureBilinear(two, 0); },
       "Failed to resample texture 'avatar': the scale factor is 0; it must be above 0"},
      {[&] { UIUtils::ScaleTextureBilinear(two, -2); },
       "Failed to resample texture 'avatar': the scale factor is -2; it must be above 0"},
      {[&] { UIUtils::ScaleTextureBilinear(two, 5000); },
       "Failed to resample texture 'avatar': the new width would be 10000; it must be 1 to 8192"},
      {[&] {
         // One side of zero is enough to fail, though the other is valid.
         UIUtils::SizeTextureBilinear(two, {0, 4});
       },
       "Failed to resample texture 'avatar': the size is 0x4; both must be above 0"},
      {[&] { UIUtils::RotateTexture(two, std::numeric_limits<float>::quiet_NaN()); },
       "Failed to resample texture 'avatar': the angle is nan"},
      {[&] { UIUtils::ScaleTextureBilinear(nullptr, 2); }, "Failed to scale texture: the texture is missing"},
  };
  for (const Case& c : cases) EXPECT_EQ(test::errorOf(c.call), c.message);
  // 2 * 0.0001 is 0.0002, which rounds up to 1, so a positive factor does not reach a width of
  // zero.
  EXPECT_EQ(UIUtils::ScaleTextureBilinear(two, 0.0001f)->width(), 1) << "tiny factors still make a pixel";
}

}  // namespace
}  // namespace korva::host
