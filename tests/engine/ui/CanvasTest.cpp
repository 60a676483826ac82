/*
 * Checks how a canvas turns its child images into a draw list: batching, incremental rebuilds,
 * opacity, stencil and rect masking, group alpha, scaling, sorting layers and cameras. Each test
 * builds a small hierarchy on the fixture's 200 x 100 canvas, runs a frame so that the UI system
 * refreshes the list, then reads its commands and vertices back. Changes to the hierarchy show up
 * in the list only after another frame, so edits to drawn state are followed by frames(1) before
 * the list is inspected. A reference taken to the list or its vectors is reused across frames,
 * because the canvas updates the same objects in place. Positions in the list are in canvas space,
 * and its transform takes them to the -1..1 range of the view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/EngineFixture.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

// A canvas-space point of a draw list in screen pixels.
Vector3 onScreen(const DrawList& list, Vector3 p) {
  // The transform yields -1..1 across the screen, so x = -5 on a 200 pixel wide screen becomes
  // -0.05 and then 0.95 / 2 * 200 = 95. Rounding to hundredths absorbs float error, which lets
  // callers compare the result with exact equality.
  Vector3 c = list.transform.MultiplyPoint(p);
  return {std::round((c.x + 1) / 2 * float(Screen::width()) * 100) / 100,
          std::round((c.y + 1) / 2 * float(Screen::height()) * 100) / 100, 0};
}

class CanvasTest : public test::EngineTest {
 protected:
  // The size matches the 200 x 100 screen the expectations assume, so one canvas unit is one pixel
  // and the canvas centre is at pixel (100, 50) until a test changes the scale.
  CanvasTest() { canvas = test::makeCanvas(200, 100); }
  Canvas* canvas;
};

// Batching goes by texture, not by sprite: a and b are different sprites of one atlas, so
// alternating them does not split the command. Each simple image adds one quad, which is 4
// vertices and 6 indices.
TEST_F(CanvasTest, ImagesOfOneAtlasDrawInOneCommandAndOtherTexturesBreakTheRun) {
  Texture2D* atlas = test::makeTexture(64, 64);
  Texture2D* other = test::makeTexture(8, 8);
  Sprite* a = Sprite::Create(atlas, {0, 0, 32, 32});
  Sprite* b = Sprite::Create(atlas, {32, 32, 32, 32});
  // Neighbours are one unit apart but 10 wide, so they overlap heavily. Joining them is still
  // correct because they are consecutive and keep their order inside the command.
  for (int i = 0; i < 50; ++i)
    test::makeChild<Image>(canvas, {float(i), 0, 10, 10})->setSprite(i % 2 ? a : b);
  frames(1);
  const DrawList& list = canvas->drawList();
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].texture, atlas);
  EXPECT_EQ(list.commands[0].indexCount, 50u * 6);
  EXPECT_EQ(list.vertices.size(), 50u * 4);
  // Canvas space is the root canvas's own; the first image's centre is at the screen's.
  EXPECT_EQ(list.vertices[0].position, (Vector3{-5, -5, 0}));
  EXPECT_EQ(onScreen(list, list.vertices[0].position), (Vector3{95, 45, 0}));

  // Both new images lie on top of each other at the centre. The second uses the atlas again but
  // overlaps the one with the other texture, so it cannot join the first command and needs a
  // third.
  test::makeChild<Image>(canvas, {0, 0, 10, 10})->setSprite(Sprite::Create(other, {0, 0, 8, 8}));
  test::makeChild<Image>(canvas, {0, 0, 10, 10})->setSprite(a);
  frames(1);
  ASSERT_EQ(list.commands.size(), 3u);
  EXPECT_EQ(list.commands[1].texture, other);
  // 50 atlas quads and one quad of the other texture come first, so the third command starts at
  // index 51 * 6 = 306.
  EXPECT_EQ(list.commands[2].firstIndex, 51u * 6);
}

// Graphics may move earlier past graphics they do not overlap to join a batch; overlapping ones keep
// their order.
TEST_F(CanvasTest, NonOverlappingGraphicsJoinEarlierBatches) {
  // The four images alternate between two textures and span x -65..-55, -45..-35, -25..-15 and
  // -5..5. With no overlap, a2 can move ahead of b1 into a1's batch and b2 joins b1, giving two
  // commands of two quads.
  Texture2D* atlas = test::makeTexture(8, 8);
  Texture2D* other = test::makeTexture(8, 8);
  auto* a1 = test::makeChild<Image>(canvas, {-60, 0, 10, 10});
  auto* b1 = test::makeChild<Image>(canvas, {-40, 0, 10, 10});
  auto* a2 = test::makeChild<Image>(canvas, {-20, 0, 10, 10});
  auto* b2 = test::makeChild<Image>(canvas, {0, 0, 10, 10});
  for (auto* i : {a1, a2}) i->setSprite(Sprite::Create(atlas, {0, 0, 8, 8}));
  for (auto* i : {b1, b2}) i->setSprite(Sprite::Create(other, {0, 0, 8, 8}));
  frames(1);
  const auto& cmds = canvas->drawList().commands;
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].texture, atlas);
  EXPECT_EQ(cmds[0].indexCount, 12u);
  // a2 now overlaps b1: it must draw after it.
  a2->rectTransform()->setAnchoredPosition({-42, 0});
  frames(1);
  // a2 now spans x -47..-37 and b1 spans -45..-35, so a2 can no longer move ahead of b1. b2 may
  // still pass a2, hence the order a1, then b1 with b2, then a2.
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].texture, atlas);
  EXPECT_EQ(cmds[1].texture, other);
  EXPECT_EQ(cmds[1].indexCount, 12u);  // b1 and b2 (b2 overlaps nothing of the atlas)
  EXPECT_EQ(cmds[2].texture, atlas);
}

// The counters in UISystem::stats() describe the latest frame rather than a running total: they
// read 2 after the first frame and 0 after an idle one. Keep one frames(1) per measured step, or
// the numbers describe a different frame.
TEST_F(CanvasTest, GeometryIsRebuiltOnlyWhenDirtyAndOncePerFrame) {
  auto* img = test::makeChild<Image>(canvas, {0, 0, 10, 10});
  auto* other = test::makeChild<Image>(canvas, {20, 0, 10, 10});
  frames(1);
  EXPECT_EQ(UISystem::stats().rebuiltGraphics, 2);
  // Copied by value, since the list itself is updated in place and a reference would compare equal
  // to itself later.
  uint64_t version = canvas->drawList().version;
  frames(1);
  EXPECT_EQ(UISystem::stats().rebuiltGraphics, 0);
  EXPECT_EQ(UISystem::stats().rebuiltLists, 0);
  EXPECT_EQ(canvas->drawList().version, version);  // nothing to upload again

  // Several changes in one frame: one rebuild of that graphic only.
  img->setColor({1, 0, 0, 1});
  img->SetVerticesDirty();
  img->rectTransform()->setSizeDelta({30, 30});
  frames(1);
  EXPECT_EQ(UISystem::stats().rebuiltGraphics, 1);
  EXPECT_EQ(canvas->drawList().vertices[0].color, (Color32{255, 0, 0, 255}));
  EXPECT_NE(canvas->drawList().version, version);

  // Moving a graphic needs no rebuild, but the list follows it.
  other->rectTransform()->setAnchoredPosition({40, 0});
  frames(1);
  EXPECT_EQ(UISystem::stats().rebuiltGraphics, 0);
  EXPECT_EQ(UISystem::stats().rebuiltLists, 1);
  // Vertex 4 is the first corner of the second quad, the image that moved. Its centre is at 100 +
  // 40 pixels and its left edge 5 further left, at 135.
  EXPECT_EQ(onScreen(canvas->drawList(), canvas->drawList().vertices[4].position).x, 100 + 40 - 5);

  // Reordering siblings reorders the draws.
  other->transform()->SetAsFirstSibling();
  frames(1);
  // Vertices are laid out in sibling order, so the moved image's corner at 135 is now found at
  // index 0 instead of 4.
  EXPECT_EQ(onScreen(canvas->drawList(), canvas->drawList().vertices[0].position).x, 100 + 40 - 5);

  // A disabled graphic draws nothing and is not rebuilt while disabled.
  other->setEnabled(false);
  // Two ways of switching off are covered together: one image has its component disabled, the
  // other has its whole object deactivated. Neither may leave a command behind.
  img->gameObject()->SetActive(false);
  frames(1);
  EXPECT_TRUE(canvas->drawList().commands.empty());
}

// Exercises the partial update path: when one graphic changes without affecting batching, the list
// reports the version it was patched from, the vertex range that was replaced and the area that
// was touched.
TEST_F(CanvasTest, AGraphicThatChangedAloneReplacesOnlyItsOwnVertices) {
  Texture2D* atlas = test::makeTexture(16, 16);
  Sprite* sprite = Sprite::Create(atlas, {0, 0, 16, 16});
  std::vector<Image*> images;
  for (int i = 0; i < 100; ++i) {
    // The grid has ten columns 14 apart and ten rows 9 apart, so the 10 x 6 images leave gaps and
    // do not overlap. i / 10 is an integer division that gives the row; image 37 lands in column
    // 7, row 3, at (28, -18).
    images.push_back(test::makeChild<Image>(canvas, {float(i % 10) * 14 - 70, float(i / 10) * 9 - 45, 10, 6}));
    images.back()->setSprite(sprite);
  }
  frames(1);
  const DrawList& list = canvas->drawList();
  ASSERT_EQ(list.commands.size(), 1u);
  Image* one = images[37];
  struct Case {
    const char* what;
    std::function<void()> change;
    int rebuilt;
  };
  // The cases build on each other, as nothing is reset between them. Moving and scaling only
  // change placement, so they expect no rebuilt graphic, while colour and size are part of the
  // image's geometry and expect one. The last case scales child 37, which is the image's own
  // transform.
  const Case cases[] = {
      {"moved", [&] { one->rectTransform()->setAnchoredPosition({-70 + 7 * 14 + 3, -45 + 3 * 9 + 2}); }, 0},
      {"recoloured", [&] { one->setColor({1, 0.5f, 0, 1}); }, 1},
      {"resized", [&] { one->rectTransform()->setSizeDelta({12, 7}); }, 1},
      {"its parent moved", [&] { canvas->transform()->GetChild(37)->setLocalScale({1.1f, 1, 1}); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A full copy is needed because the next frame overwrites the list's vertices in place.
    const std::vector<UIVertex> was = list.vertices;
    const uint64_t version = list.version;
    c.change();
    frames(1);
    EXPECT_EQ(UISystem::stats().rebuiltGraphics, c.rebuilt);
    EXPECT_EQ(UISystem::stats().updatedInPlace, 1);
    ASSERT_TRUE(list.onlyVerticesChanged);
    EXPECT_EQ(list.changedFrom, version);
    ASSERT_EQ(list.changedVertices.size(), 1u);
    // The range is half-open: begin is the first replaced vertex and end is one past the last, so
    // a single quad gives a difference of 4.
    const VertexRange r = list.changedVertices[0];
    EXPECT_EQ(r.end - r.begin, 4u);
    ASSERT_EQ(list.vertices.size(), was.size());
    int differ = 0;
    for (uint32_t i = 0; i < was.size(); ++i) {
      // Comparing raw bytes demands that vertices outside the range are left untouched, not merely
      // recomputed to nearly the same values.
      bool same = std::memcmp(&was[i], &list.vertices[i], sizeof(UIVertex)) == 0;
      if (i < r.begin || i >= r.end) {
        EXPECT_TRUE(same) << "vertex " << i << " outside the range changed";
      }
      differ += !same;
    }
    // Without this check, a frame that reported a range but wrote nothing new into it would pass.
    EXPECT_GT(differ, 0);
    // The changed area holds the graphic's vertices, then and now.
    for (const auto* v : {&was, &list.vertices})
      for (uint32_t i = r.begin; i < r.end; ++i) {
        Vector3 p = (*v)[i].position;
        // The area has to cover the old place as well as the new one. In the first case the image
        // goes from x 23..33 to 26..36 and from y -21..-15 to -19..-13, so the area must reach at
        // least x 23..36 and y -21..-13.
        EXPECT_TRUE(p.x >= list.changedArea.xMin() && p.x <= list.changedArea.xMax() &&
                    p.y >= list.changedArea.yMin() && p.y <= list.changedArea.yMax());
      }
  }
  // A change of what it draws with builds the list again.
  Texture2D* other = test::makeTexture(8, 8);
  one->setSprite(Sprite::Create(other, {0, 0, 8, 8}));
  frames(1);
  // A changedFrom of 0 marks a list that was built anew instead of patched from an earlier
  // version.
  EXPECT_EQ(list.changedFrom, 0u);
  // The command is searched for by texture, so the check does not depend on where batching places
  // it.
  EXPECT_TRUE(std::any_of(list.commands.begin(), list.commands.end(),
                          [&](const DrawCommand& c) { return c.texture == other; }));
}

// A batch counts as opaque only if texture, colour, material and group alpha all permit it. Each
// case alters one of these from a plain white image.
TEST_F(CanvasTest, OpaqueBatchesDrawWithoutBlending) {
  Texture2D* opaque = test::makeTexture(4, 4);
  Texture2D* holed = test::makeTexture(4, 4);
  // The translucent pixel is at (1, 1), while the sprite cut from this texture below covers only
  // pixels 2 to 3 on each axis. The expected result is still not opaque, so the texture as a whole
  // decides, not the part the sprite shows.
  holed->SetPixel(1, 1, Color{1, 1, 1, 0.5f});
  holed->Apply();
  struct Case {
    const char* what;
    std::function<void(Image*)> make;
    bool opaque;
  };
  const Case cases[] = {
      {"a plain image", [](Image*) {}, true},
      {"an opaque picture", [&](Image* g) { g->setSprite(Sprite::Create(opaque, {0, 0, 4, 4})); }, true},
      {"a picture with a translucent pixel", [&](Image* g) { g->setSprite(Sprite::Create(holed, {2, 2, 2, 2})); },
       false},
      {"a translucent colour", [](Image* g) { g->setColor({1, 1, 1, 0.99f}); }, false},
      {"a material of its own", [](Image* g) { g->setMaterial(Material::Create("UI/Default")); }, false},
      {"a fading group", [](Image* g) { g->gameObject()->AddComponent<CanvasGroup>()->setAlpha(0.5f); }, false},
  };
  for (const Case& c : cases) {
    auto* g = test::makeChild<Image>(canvas, {0, 0, 10, 10});
    c.make(g);
    frames(1);
    ASSERT_EQ(canvas->drawList().commands.size(), 1u) << c.what;
    EXPECT_EQ(canvas->drawList().commands[0].opaque, c.opaque) << c.what;
    // Immediate destruction leaves the canvas empty for the next case, which relies on finding
    // exactly one command.
    Object::DestroyImmediate(g->gameObject());
  }
}

// Covers both ways of masking: Mask works through stencil commands written around its children,
// while RectMask2D puts a clip rect on the commands.
TEST_F(CanvasTest, StencilMasksNestAndRectMasksClipAndCull) {
  auto* outer = test::makeChild<Image>(canvas, {0, 0, 100, 80}, "Outer");
  outer->gameObject()->AddComponent<Mask>()->setShowMaskGraphic(false);
  auto* inner = test::makeChild<Image>(outer, {0, 0, 50, 50}, "Inner");
  inner->gameObject()->AddComponent<Mask>();
  auto* content = test::makeChild<Image>(inner, {0, 0, 200, 200}, "Content");
  content->setMaterial(Material::Create("UI/Default"));  // its own batch
  // Wholly outside the inner mask's graphic: nothing of it could show, so it is not drawn at all.
  test::makeChild<Image>(inner, {0, 60, 10, 10}, "Hidden")->setMaterial(content->material());
  frames(1);
  const auto& cmds = canvas->drawList().commands;
  // The reference value is the nesting depth. Each mask writes its depth before its children and
  // erases it after them, innermost first, so the stencil is restored in reverse order. Only the
  // outer mask's write has colour off, because its graphic is hidden; the erases do not write
  // colour either.
  struct Expect {
    StencilMode mode;
    int ref;
    bool colorWrite;
  } expect[] = {{StencilMode::Write, 1, false},
                {StencilMode::Write, 2, true},
                {StencilMode::Test, 2, true},
                {StencilMode::Erase, 2, false},
                {StencilMode::Erase, 1, false}};
  ASSERT_EQ(cmds.size(), std::size(expect));
  for (size_t i = 0; i < cmds.size(); ++i) {
    EXPECT_EQ(cmds[i].stencil, expect[i].mode) << i;
    EXPECT_EQ(cmds[i].stencilRef, expect[i].ref) << i;
    EXPECT_EQ(cmds[i].colorWrite, expect[i].colorWrite) << i;
  }
  // The hidden image shares the content's material, so without culling it could join this command
  // and raise the count to 12.
  EXPECT_EQ(cmds[2].indexCount, 6u) << "the graphic outside the mask is culled";

  // Rect masks: clip rects in canvas space, intersected when nested; graphics wholly outside are culled.
  Object::DestroyImmediate(outer->gameObject());
  auto* clipA = test::makeChild<RectMask2D>(canvas, {0, 0, 100, 60}, "ClipA");
  auto* clipB = test::makeChild<RectMask2D>(clipA, {40, 0, 60, 100}, "ClipB");
  test::makeChild<Image>(clipB, {0, 0, 10, 10}, "Inside");
  // At y -50..-40 this image is inside B's own rect but below A's lower edge at -30. It is culled
  // only if the intersection of both rects is used.
  test::makeChild<Image>(clipB, {0, -45, 10, 10}, "Outside");
  frames(1);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_TRUE(cmds[0].clipEnabled);
  // In canvas space, A: x -50..50, y -30..30; B: x 10..70, y -50..50: together x 10..50, y -30..30.
  EXPECT_EQ(cmds[0].clipRect, (Rect{10, -30, 40, 60}));
  EXPECT_EQ(cmds[0].indexCount, 6u);
}

TEST_F(CanvasTest, GroupsFadeTheirSubtreeAndDecideRaycasts) {
  auto* panel = test::makeChild<Image>(canvas, {0, 0, 100, 100}, "Panel");
  auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
  group->setAlpha(0.5f);
  auto* child = test::makeChild<Image>(panel, {0, 0, 10, 10});
  child->setColor({1, 1, 1, 0.5f});
  frames(1);
  const auto& v = canvas->drawList().vertices;
  ASSERT_EQ(v.size(), 8u);
  // Alpha is truncated to a byte, not rounded: 0.5 * 255 = 127.5 gives 127. The child multiplies
  // its own 0.5 with the group's, and 0.25 * 255 = 63.75 gives 63.
  EXPECT_EQ(v[0].color.a, 127);
  EXPECT_EQ(v[4].color.a, 63);
  group->setAlpha(1);  // no geometry changes, yet the list must follow
  frames(1);
  EXPECT_EQ(canvas->drawList().vertices[0].color.a, 255);
  group->setAlpha(0.5f);
  frames(1);
  // Raycasts: a hit inside the rect, none outside, none when the group does not block raycasts.
  EXPECT_TRUE(child->Raycast({100, 50}, nullptr));
  // The child covers pixels 95..105 by 45..55, so (120, 50) misses it although it is still on the
  // panel.
  EXPECT_FALSE(child->Raycast({120, 50}, nullptr));
  group->setBlocksRaycasts(false);
  // The group sits on the panel, not on the child, so the query has to look up the hierarchy.
  EXPECT_FALSE(child->Raycast({100, 50}, nullptr));
  child->setRaycastTarget(false);
  EXPECT_FALSE(child->IsPointInside({0, 0}, nullptr));
}

TEST_F(CanvasTest, TheScalerSizesTheRootCanvasFromTheScreen) {
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->setUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler->setReferenceResolution({800, 600});
  using MM = CanvasScaler::ScreenMatchMode;
  // The reference is 800 x 600, so 1600 x 300 has a width ratio of 2 and a height ratio of 0.5.
  // Matching blends the two logarithmically: halfway between 2 and 0.5 is 1, where a plain average
  // would give 1.25. Expand takes the smaller ratio and Shrink the larger.
  struct Case {
    Vector2 screen;
    MM mode;
    float match;
    float scale;
  } cases[] = {
      {{1600, 1200}, MM::MatchWidthOrHeight, 0, 2}, {{1600, 600}, MM::MatchWidthOrHeight, 0, 2},
      {{1600, 600}, MM::MatchWidthOrHeight, 1, 1},  {{1600, 300}, MM::MatchWidthOrHeight, 0.5f, 1},
      {{1600, 300}, MM::Expand, 0, 0.5f},           {{1600, 300}, MM::Shrink, 0, 2},
  };
  for (const Case& c : cases) {
    scaler->setScreenMatchMode(c.mode);
    scaler->setMatchWidthOrHeight(c.match);
    Screen::SetResolution(int(c.screen.x), int(c.screen.y));
    frames(1);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
    auto* rt = static_cast<RectTransform*>(canvas->transform());
    // Canvas units times scale must give back the screen: at 1600 x 1200 and scale 2 the canvas is
    // 800 x 600.
    EXPECT_NEAR(rt->rect().width * c.scale, c.screen.x, 1e-2f);
    EXPECT_NEAR(rt->rect().height * c.scale, c.screen.y, 1e-2f);
  }
  scaler->setUiScaleMode(CanvasScaler::ScaleMode::ConstantPixelSize);
  scaler->setScaleFactor(2);
  // The loop leaves the screen at 1600 x 300, so the size the remaining expectations use has to be
  // restored.
  Screen::SetResolution(200, 100);
  // A full-stretch child covers the whole screen at any scale.
  auto* full = test::makeChild<Image>(canvas, {0, 0, 0, 0});
  full->rectTransform()->setAnchorMin({0, 0});
  full->rectTransform()->setAnchorMax({1, 1});
  frames(1);
  const auto& v = canvas->drawList().vertices;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].position, (Vector3{-50, -25, 0}));  // canvas units: half the screen's pixels
  EXPECT_EQ(onScreen(canvas->drawList(), v[0].position), (Vector3{0, 0, 0}));
  EXPECT_EQ(onScreen(canvas->drawList(), v[2].position), (Vector3{200, 100, 0}));
}

TEST_F(CanvasTest, CanvasesReportTheirSortingPlaceAndNestedOverridesDrawApart) {
  SortingLayer::add("Front");
  canvas->setSortingLayerName("Front");
  canvas->setSortingOrder(3);
  test::makeChild<Image>(canvas, {0, 0, 10, 10});
  auto* nested = test::makeChild<Canvas>(canvas, {0, 0, 50, 50}, "Nested");
  test::makeChild<Image>(nested, {0, 0, 10, 10});
  frames(1);
  std::vector<UiLayer> layers;
  UISystem::CollectLayers(layers);
  ASSERT_EQ(layers.size(), 1u);  // the nested canvas draws inside its root
  // The value is looked up by name, so the test does not depend on how many layers are registered
  // already.
  EXPECT_EQ(layers[0].sortingLayerValue, SortingLayer::GetLayerValueFromName("Front"));
  EXPECT_EQ(layers[0].sortingOrder, 3);
  EXPECT_EQ(layers[0].list->vertices.size(), 8u);

  nested->setOverrideSorting(true);
  nested->setSortingOrder(-1);
  frames(1);
  // Emptying the vector first makes the count below speak for this collection alone.
  layers.clear();
  UISystem::CollectLayers(layers);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].list->vertices.size(), 4u);
  // The nested canvas comes second although its order of -1 is below the root's 3, so the entries
  // must not be read as ascending by sorting order.
  EXPECT_EQ(layers[1].sortingOrder, -1);
  EXPECT_EQ(layers[1].list->vertices.size(), 4u);
  // Once it draws apart, the nested canvas has a list with a transform of its own, and the image
  // must still land at the same pixels.
  EXPECT_EQ(onScreen(*layers[1].list, layers[1].list->vertices[0].position), (Vector3{95, 45, 0}));
  EXPECT_EQ(layers[0].camera, nullptr);
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Camera canvases: a full-rect image of a screen-space camera canvas fills the view at any distance;
// a world canvas sits where its transform puts it.
TEST_F(CanvasTest, CameraAndWorldCanvasesProjectThroughTheirCamera) {
  GameObject* camGo = GameObject::Create("Camera");
  camGo->transform()->setPosition({0, 0, -10});
  auto* cam = camGo->AddComponent<Camera>();
  canvas->setRenderMode(RenderMode::ScreenSpaceCamera);
  canvas->setWorldCamera(cam);
  canvas->setPlaneDistance(5);
  auto* full = test::makeChild<Image>(canvas, {0, 0, 0, 0});
  full->rectTransform()->setAnchorMin({0, 0});
  full->rectTransform()->setAnchorMax({1, 1});
  // The same canvas is checked under both projections. The plane must be resized to the view at
  // distance 5 each time for its corners to stay at -1 and 1.
  for (bool ortho : {false, true}) {
    cam->setOrthographic(ortho);
    frames(1);
    const DrawList& list = canvas->drawList();
    ASSERT_EQ(list.vertices.size(), 4u);
    Vector3 lo = list.transform.MultiplyPoint(list.vertices[0].position);
    Vector3 hi = list.transform.MultiplyPoint(list.vertices[2].position);
    EXPECT_NEAR(lo.x, -1, 1e-3f) << ortho;
    EXPECT_NEAR(lo.y, -1, 1e-3f) << ortho;
    EXPECT_NEAR(hi.x, 1, 1e-3f) << ortho;
    EXPECT_NEAR(hi.y, 1, 1e-3f) << ortho;
    std::vector<UiLayer> layers;
    UISystem::CollectLayers(layers);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].camera, cam);
    EXPECT_EQ(layers[0].layer, 0);  // the canvas object's layer, for the camera's culling mask
  }

  canvas->setRenderMode(RenderMode::WorldSpace);
  auto* rt = static_cast<RectTransform*>(canvas->transform());
  rt->setPosition({0, 0, 0});
  rt->setLocalScale({0.01f, 0.01f, 0.01f});
  rt->setSizeDelta({200, 100});  // 2 x 1 world units
  cam->setOrthographic(true);
  cam->setOrthographicSize(1);  // the view is 4 x 2 units on a 200 x 100 screen
  frames(1);
  const DrawList& list = canvas->drawList();
  Vector3 hi = list.transform.MultiplyPoint(list.vertices[2].position);
  // The stretched image's corner is the canvas's corner: half of 200 * 0.01 is 1 unit against half
  // a view width of 2, which gives 0.5. Vertically it is 0.5 units against 1, again 0.5.
  EXPECT_NEAR(hi.x, 0.5f, 1e-3f);
  EXPECT_NEAR(hi.y, 0.5f, 1e-3f);
}

}  // namespace
}  // namespace korva
