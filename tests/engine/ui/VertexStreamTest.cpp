#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UiFixture.h"
#include "engine/ui/VertexHelper.h"

namespace korva {
namespace {

using VertexStreamTest = test::EngineTest;

TEST(VertexHelper, TrianglesAndTheTriangleListRoundTrip) {
  VertexHelper vh;
  for (int i = 0; i < 4; ++i) vh.AddVert({float(i), float(i * 10)}, {uint8_t(i), 0, 0, 255}, {0.25f * i, 0});
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
  std::vector<StreamVertex> list;
  vh.GetUIVertexStream(list);
  ASSERT_EQ(list.size(), 6u);
  int order[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list[size_t(i)].position.x, float(order[i])) << i;

  // Every three entries become a triangle of new vertices.
  VertexHelper back;
  back.AddUIVertexTriangleStream(list);
  EXPECT_EQ(back.currentVertCount(), 6);
  EXPECT_EQ(back.currentIndexCount(), 6);

  // Reading and replacing one vertex; out-of-range indices change nothing.
  StreamVertex v;
  vh.PopulateUIVertex(v, 3);
  EXPECT_EQ(v.color.r, 3);
  v.position.y = -1;
  vh.SetUIVertex(v, 3);
  vh.SetUIVertex(v, 99);
  vh.PopulateUIVertex(v, 3);
  EXPECT_EQ(v.position.y, -1);
  EXPECT_EQ(vh.currentVertCount(), 4);
  vh.Clear();
  EXPECT_EQ(vh.currentVertCount() + vh.currentIndexCount(), 0);
}

TEST(Shadow, TheShadowStepMovesTheBlockAndKeepsAnUntouchedCopy) {
  std::vector<StreamVertex> list(6, StreamVertex::make({10, 20}, {200, 100, 50, 128}, {}));
  Shadow shadow;
  shadow.ApplyShadow(list, {0, 0, 0, 200}, 0, 6, 2, -2);
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0].position, (Vector3{12, 18, 0}));
  EXPECT_EQ(list[0].color, (Color32{0, 0, 0, 200 * 128 / 255}));
  EXPECT_EQ(list[6].position, (Vector3{10, 20, 0}));
  EXPECT_EQ(list[6].color, (Color32{200, 100, 50, 128}));
}

// The effects of an object run in component order, skipping disabled ones; the graphic draws last.
TEST_F(VertexStreamTest, MeshEffectsRunInComponentOrderAndOnlyWhileEnabled) {
  Canvas* canvas = test::makeCanvas(200, 200);
  auto* img = test::makeChild<Image>(canvas, {0, 0, 20, 20});
  auto* outline = img->gameObject()->AddComponent<Outline>();
  auto* shadow = img->gameObject()->AddComponent<Shadow>();
  outline->setEffectDistance({3, 3});
  shadow->setEffectDistance({1, -1});
  frames(1);
  // 6 triangle entries; the outline makes 5 blocks, the shadow doubles them.
  EXPECT_EQ(img->mesh().currentVertCount(), 6 * 5 * 2);
  // Shadow of the first outline copy: moved by the outline, then by the shadow.
  EXPECT_EQ(img->mesh().vertices()[0].position, (Vector3{-10 + 3 + 1, -10 + 3 - 1, 0}));
  shadow->setEnabled(false);
  frames(1);
  EXPECT_EQ(img->mesh().currentVertCount(), 6 * 5);
  outline->setEnabled(false);
  frames(1);
  EXPECT_EQ(img->mesh().currentVertCount(), 4);
}

}  // namespace
}  // namespace korva
