// Draw lists as the UI toolkit hands them over: batches, clip rects, nested stencil masks.
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/render/RenderStats.h"
#include "tests/engine/render/RenderFixture.h"

namespace korva::test {
namespace {

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Color32 kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// A 2x2 checker: red and blue, point-sampled so every pixel is exact.
std::unique_ptr<Texture2D> checker() {
  auto tex = std::make_unique<Texture2D>(2, 2);
  Texture2D& t = *tex;
  t.SetPixel(0, 0, {1, 0, 0, 1});
  t.SetPixel(1, 1, {1, 0, 0, 1});
  t.SetPixel(1, 0, {0, 0, 1, 1});
  t.SetPixel(0, 1, {0, 0, 1, 1});
  t.filterMode = FilterMode::Point;
  t.Apply();
  return tex;
}

class DrawListTest : public RenderTest {
 public:
  // Draws the list as one overlay canvas.
  ImageData drawOverlay(const DrawList& list) {
    RenderSystem::setUiLayerSource([&list](std::vector<UiLayer>& out) {
      out.push_back({nullptr, 0, 0, &list});
    });
    return drawFrame();
  }
};

TEST_F(DrawListTest, BatchesDrawInOrderWithTextureTimesVertexColour) {
  auto tex = checker();
  DrawList list;
  list.transform = screenOrtho();
  addQuad(list, {4, 4, 24, 24}, kWhite);  // untextured: the white pixel times the colour
  addQuad(list, {36, 4, 24, 24}, kGreen);
  addCommand(list, 2);
  addQuad(list, {4, 36, 24, 24}, kWhite);                        // the checker as it is
  addQuad(list, {36, 36, 24, 24}, Color32{255, 255, 255, 128});  // the checker at half alpha
  addCommand(list, 2).texture = tex.get();
  addQuad(list, {20, 20, 24, 24}, Color32{0, 0, 255, 255});  // over the others: drawn last
  addCommand(list, 1);

  ImageData img = drawOverlay(list);
  expectGolden(img, "drawlist_batches");
  EXPECT_TRUE(near(pixelAt(img, 8, 8), kWhite));
  EXPECT_TRUE(near(pixelAt(img, 40, 8), kGreen));
  EXPECT_TRUE(near(pixelAt(img, 6, 38), kRed));
  EXPECT_TRUE(near(pixelAt(img, 26, 38), kBlue));
  EXPECT_TRUE(near(pixelAt(img, 50, 50), Color32{128, 0, 0, 255}, 2));  // half red over black
  EXPECT_TRUE(near(pixelAt(img, 32, 32), kBlue));
  EXPECT_TRUE(near(pixelAt(img, 1, 1), kBlack));
  // Three commands, two GL draws: the first two change nothing but the texture, so they stay apart;
  // the last has the first's state but does not follow it.
  EXPECT_EQ(RenderStats::get().total.batches, 3);
  EXPECT_EQ(RenderStats::get().total.drawCalls, 3);
}

TEST_F(DrawListTest, AdjacentCommandsOfEqualStateAreOneDraw) {
  DrawList list;
  list.transform = screenOrtho();
  for (int i = 0; i < 4; ++i) {
    addQuad(list, {float(i * 16), 0, 16, 16}, kRed);
    addCommand(list, 1);
  }
  drawOverlay(list);
  EXPECT_EQ(RenderStats::get().total.batches, 4);
  EXPECT_EQ(RenderStats::get().total.drawCalls, 1);
}

TEST_F(DrawListTest, ClipRectCutsDrawsToItsArea) {
  DrawList list;
  list.transform = screenOrtho();
  addQuad(list, {0, 0, 64, 64}, kGreen);
  DrawCommand& clipped = addCommand(list, 1);
  clipped.clipEnabled = true;
  clipped.clipRect = {16.75f, 8, 20, 40};  // edges inside pixels: the shader decides by pixel centre
  addQuad(list, {0, 0, 64, 8}, kRed);
  DrawCommand& empty = addCommand(list, 1);
  empty.clipEnabled = true;
  empty.clipRect = {10, 0, 0, 0};  // a zero-size clip shows nothing

  ImageData img = drawOverlay(list);
  expectGolden(img, "drawlist_clip");
  EXPECT_TRUE(near(pixelAt(img, 16, 20), kBlack));
  EXPECT_TRUE(near(pixelAt(img, 17, 20), kGreen));
  EXPECT_TRUE(near(pixelAt(img, 36, 47), kGreen));
  EXPECT_TRUE(near(pixelAt(img, 37, 20), kBlack));
  EXPECT_TRUE(near(pixelAt(img, 20, 48), kBlack));
  EXPECT_TRUE(near(pixelAt(img, 10, 2), kBlack));
}

TEST_F(DrawListTest, StencilMasksNestTwoDeep) {
  DrawList list;
  list.transform = screenOrtho();
  auto add = [&](Rect r, Color32 c, StencilMode mode, uint8_t ref, bool colorWrite = true) {
    addQuad(list, r, c);
    DrawCommand& cmd = addCommand(list, 1);
    cmd.stencil = mode;
    cmd.stencilRef = ref;
    cmd.colorWrite = colorWrite;
  };
  add({8, 8, 48, 48}, kWhite, StencilMode::Write, 1, false);   // outer mask, invisible
  add({0, 0, 64, 64}, kBlue, StencilMode::Test, 1);            // outer content: only inside it
  add({24, 0, 40, 64}, kWhite, StencilMode::Write, 2, false);  // inner mask: only inside the outer
  add({0, 0, 64, 64}, kRed, StencilMode::Test, 2);             // inner content
  add({24, 0, 40, 64}, kWhite, StencilMode::Erase, 2, false);  // inner mask ends
  add({0, 48, 64, 16}, kGreen, StencilMode::Test, 1);          // outer content after the inner mask
  add({8, 8, 48, 48}, kWhite, StencilMode::Erase, 1, false);   // outer mask ends
  add({0, 0, 4, 64}, kGreen, StencilMode::None, 0);            // unmasked

  ImageData img = drawOverlay(list);
  expectGolden(img, "drawlist_stencil");
  EXPECT_TRUE(near(pixelAt(img, 12, 30), kBlue));   // outer only
  EXPECT_TRUE(near(pixelAt(img, 40, 30), kRed));    // both masks
  EXPECT_TRUE(near(pixelAt(img, 40, 4), kBlack));   // inner mask outside the outer one
  EXPECT_TRUE(near(pixelAt(img, 60, 30), kBlack));  // outside both
  EXPECT_TRUE(near(pixelAt(img, 40, 52), kGreen));  // after the inner mask was erased: level 1 again
  EXPECT_TRUE(near(pixelAt(img, 2, 30), kGreen));
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

TEST_F(DrawListTest, AnUnchangedListIsNotUploadedAgain) {
  DrawList list;
  list.transform = screenOrtho();
  addQuad(list, {0, 0, 32, 32}, kRed);
  addCommand(list, 1);
  list.markChanged();
  auto uploadedBy = [&](auto change) {
    change();
    int64_t before = RenderStats::get().total.uploadedBytes;
    drawOverlay(list);
    return RenderStats::get().total.uploadedBytes - before;
  };
  EXPECT_EQ(uploadedBy([] {}), int64_t(4 * sizeof(UIVertex) + 6 * sizeof(uint32_t)));
  EXPECT_EQ(uploadedBy([] {}), 0);
  // Refilled and marked: uploaded and drawn as it is now.
  EXPECT_GT(uploadedBy([&] {
              list.vertices[2].position = {64, 32, 0};  // twice as wide
              list.vertices[3].position = {64, 0, 0};
              for (auto& v : list.vertices) v.color = kGreen;
              list.markChanged();
            }),
            0);
  EXPECT_TRUE(near(pixelAt(renderer().captureScreen(), 48, 16), kGreen));
  // Version 0 means "unknown": uploaded every frame.
  list.version = 0;
  EXPECT_GT(uploadedBy([] {}), 0);
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

// A 2x2 checker stretched over uv 0..2: the wrap mode decides the second copy, the filter the edges.
TEST_F(DrawListTest, SamplingFollowsTheTexturesModesAndTheirChanges) {
  auto tex = checker();
  DrawList list;
  list.transform = screenOrtho();
  addQuad(list, {0, 0, 64, 64}, kWhite, {0, 0, 2, 2});
  addCommand(list, 1).texture = tex.get();
  struct Case {
    FilterMode filter;
    TextureWrapMode wrap;
    const char* golden;
    Color32 at;  // pixel (56, 4): u = 1.77, v = 0.14, inside texel (1, 0) of the second copy
  };
  const Case cases[] = {
      {FilterMode::Point, TextureWrapMode::Repeat, "sampling_point_repeat", kBlue},
      {FilterMode::Point, TextureWrapMode::Clamp, "sampling_point_clamp", kBlue},
      {FilterMode::Point, TextureWrapMode::Mirror, "sampling_point_mirror", kRed},  // mirrored: texel (0, 0)
      {FilterMode::Bilinear, TextureWrapMode::Clamp, "sampling_bilinear_clamp", kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    tex->filterMode = c.filter;  // changed without Apply: the modes are not pixel data
    tex->wrapMode = c.wrap;
    ImageData img = drawOverlay(list);
    expectGolden(img, c.golden);
    EXPECT_TRUE(near(pixelAt(img, 56, 4), c.at));
  }
}

}  // namespace
}  // namespace korva::test
