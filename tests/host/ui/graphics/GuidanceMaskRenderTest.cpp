// The guidance mask drawn for real with the demo's mask shader (examples/demo/assets/shaders/
// guidance_mask.shader): the start, the middle and the end of the shrink, against reference pictures in
// golden/ beside this file (scripts/update-golden rewrites them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/Material.h"
#include "engine/core/ObjectStore.h"
#include "engine/render/Shader.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/graphics/CircleGuidanceMask.h"
#include "tests/engine/render/RenderFixture.h"

namespace korva::host {
namespace {

constexpr const char* kGolden = "tests/host/ui/graphics/golden";

class GuidanceMaskRender : public test::RenderTest {
 protected:
  GuidanceMaskRender() {
    Shader::setResolver([](std::string_view name) -> Shader* {
      if (name != "shaders/guidance_mask") return nullptr;
      std::ifstream in(std::filesystem::path(KORVA_SOURCE_DIR) /
                       "examples/demo/assets/shaders/guidance_mask.shader");
      std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      return Shader::fromText(std::string(name), text, "assets/shaders/guidance_mask.shader");
    });
  }
};

TEST_F(GuidanceMaskRender, TheHoleShrinksFromTheWholeScreenOntoTheTarget) {
  // A 64x64 screen: blue and white stripes, a yellow 12x8 target right of and below the middle, and
  // the mask over everything in black at 75%.
  Canvas* canvas = test::makeCanvas(kWidth, kHeight);
  for (int i = 0; i < 4; ++i) {
    auto* stripe = test::makeChild<Image>(canvas, {-24.f + 16 * float(i), 0, 16, 64}, "Stripe");
    stripe->setColor(i % 2 ? Color{1, 1, 1, 1} : Color{0.2f, 0.4f, 1, 1});
  }
  auto* target = test::makeChild<Image>(canvas, {12, -14, 12, 8}, "Target");
  target->setColor({1, 0.85f, 0, 1});
  auto* maskImage = test::makeChild<Image>(canvas, {0, 0, 64, 64}, "Mask");
  maskImage->setColor({0, 0, 0, 0.75f});
  maskImage->setMaterial(Material::Create("shaders/guidance_mask"));
  auto* mask = maskImage->gameObject()->AddComponent<CircleGuidanceMask>();
  mask->target = target->rectTransform();

  frames(1);
  mask->RefreshMask();
  frames(1);
  ImageData start = renderer().captureScreen();
  test::expectGolden(start, "guidance_mask_start", 3, kGolden);
  // The hole reaches the screen's corners: nothing is dimmed yet.
  EXPECT_TRUE(test::near(test::pixelAt(start, 2, 2), Color32{51, 102, 255, 255}, 3));

  frames(20);
  ImageData middle = renderer().captureScreen();
  test::expectGolden(middle, "guidance_mask_middle", 3, kGolden);
  float r = mask->currentRadius();
  EXPECT_GT(r, 20);
  EXPECT_LT(r, 50);

  frames(240);
  ImageData end = renderer().captureScreen();
  test::expectGolden(end, "guidance_mask_end", 3, kGolden);
  EXPECT_NEAR(mask->currentRadius(), std::hypot(6.f, 4.f), 1e-3);
  // The target's centre at (44, 18) shows in full; a stripe outside the hole at a quarter of its light.
  EXPECT_TRUE(test::near(test::pixelAt(end, 44, 18), Color32{255, 216, 0, 255}, 3));
  EXPECT_TRUE(test::near(test::pixelAt(end, 20, 50), Color32{63, 63, 63, 255}, 3));
  EXPECT_TRUE(test::near(test::pixelAt(end, 2, 2), Color32{12, 25, 63, 255}, 3));
  EXPECT_TRUE(errors().empty()) << errors().front();
}

}  // namespace
}  // namespace korva::host
