// The vertex effects on real graphics: gradient colours at the extent's corners, the nine outline blocks
// and their order, and letter spacing per alignment, line and effect order.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "host/scriptlib/ListPool.h"
#include "host/ui/graphics/GradientColor.h"
#include "host/ui/graphics/GraphicOutline.h"
#include "host/ui/graphics/TextSpacing.h"
#include "tests/host/ui/graphics/GraphicsFixture.h"

namespace korva::host::test {
namespace {

using VertexEffect = GraphicsTest;

// The colour of the first vertex of the mesh at a position.
Color32 colorAt(const Graphic* g, Vector2 p) {
  for (const StreamVertex& v : g->mesh().vertices())
    if (std::abs(v.position.x - p.x) < 1e-3f && std::abs(v.position.y - p.y) < 1e-3f) return v.color;
  ADD_FAILURE() << "no vertex at " << p.x << ", " << p.y;
  return {};
}

void expectColor(Color32 got, Color32 want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 1) << what;
  EXPECT_NEAR(got.g, want.g, 1) << what;
  EXPECT_NEAR(got.b, want.b, 1) << what;
  EXPECT_NEAR(got.a, want.a, 1) << what;
}

TEST_F(VertexEffect, GradientColoursTheExtentsCorners) {
  auto* img = child<Image>(100, 100);
  auto* gradient = img->gameObject()->AddComponent<GradientColor>();
  img->Rebuild();
  EXPECT_EQ(img->mesh().currentVertCount(), 6);  // the triangle list replaces the stream
  expectColor(colorAt(img, {-50, 50}), {255, 0, 0, 255}, "top left: white x red");
  expectColor(colorAt(img, {50, 50}), {0, 0, 255, 255}, "top right: white x blue");
  expectColor(colorAt(img, {-50, -50}), {0, 0, 0, 255}, "bottom left");
  expectColor(colorAt(img, {50, -50}), {0, 0, 0, 255}, "bottom right");

  // Own alpha kept; own colour multiplied in.
  img->setColor({0.5f, 0.5f, 0.5f, 0.5f});
  gradient->setIsGradientAlpha(false);
  gradient->setIsBeAffectedBySelfColor(true);
  img->Rebuild();
  expectColor(colorAt(img, {-50, 50}), {127, 0, 0, 127}, "grey darkens the gradient, alpha stays");
  // The setters only store: the vertical direction shows at the next rebuild.
  gradient->setDirection(GradientColor::DIRECTION::Vertical);
  expectColor(colorAt(img, {-50, 50}), {127, 0, 0, 127}, "not yet rebuilt");
  img->Rebuild();
  expectColor(colorAt(img, {-50, 50}), {127, 127, 127, 127}, "vertical: top is white");
}

TEST_F(VertexEffect, GradientExtentIncludesThePivot) {
  // Pivot x = -0.5: the rect runs from 50 to 150 right of the pivot, the extent from 0 to 150.
  auto* img = child<Image>(100, 100, {-0.5f, 0.5f});
  auto* gradient = img->gameObject()->AddComponent<GradientColor>();
  gradient->setDirection(GradientColor::DIRECTION::Horizontal);
  img->Rebuild();
  expectColor(colorAt(img, {50, 50}), {170, 0, 85, 255}, "left edge at t = 1/3");
  expectColor(colorAt(img, {150, 50}), {0, 0, 255, 255}, "right edge at t = 1");

  // A list whose vertices all share y = 0 has no height: it takes the bottom colour.
  std::vector<StreamVertex> flat(3);
  flat[1].position = {10, 0, 0};
  flat[2].position = {20, 0, 0};
  gradient->setDirection(GradientColor::DIRECTION::Vertical);
  gradient->ModifyVertices(flat);
  for (const StreamVertex& v : flat) expectColor(v.color, {0, 0, 0, 255}, "flat list");
  // An inactive effect leaves a list alone.
  flat[0].color = {1, 2, 3, 4};
  gradient->setEnabled(false);
  gradient->ModifyVertices(flat);
  EXPECT_EQ(flat[0].color, (Color32{1, 2, 3, 4}));
}

TEST_F(VertexEffect, OutlineDrawsEightBlocksInOrderBehindTheGraphic) {
  auto* img = child<Image>(20, 10);
  img->setColor({1, 1, 1, 0.5f});
  auto* outline = img->gameObject()->AddComponent<GraphicOutline>();
  outline->setEffectDistance({2, -2});
  img->Rebuild();
  const auto& v = img->mesh().vertices();
  ASSERT_EQ(v.size(), 54u);
  ASSERT_EQ(img->mesh().currentIndexCount(), 54);
  // The untouched quad as a triangle list: BL, TL, TR, TR, BR, BL.
  const Vector2 quad[6] = {{-10, -5}, {-10, 5}, {10, 5}, {10, 5}, {10, -5}, {-10, -5}};
  const float k = 0.7071f;
  const Vector2 offsets[9] = {{2, -2},     {2 * k, 0}, {2, 2},     {0, -2 * k}, {-2, -2},
                              {-2 * k, 0}, {-2, 2},    {0, 2 * k}, {0, 0}};
  for (int b = 0; b < 9; ++b)
    for (int e = 0; e < 6; ++e) {
      const StreamVertex& s = v[size_t(b * 6 + e)];
      EXPECT_NEAR(s.position.x, quad[e].x + offsets[b].x, 1e-4f) << "block " << b << " entry " << e;
      EXPECT_NEAR(s.position.y, quad[e].y + offsets[b].y, 1e-4f) << "block " << b << " entry " << e;
      // Copies: the effect colour (0, 0, 0, 0.5) with its alpha scaled by the graphic's; last the graphic.
      const Color32 want = b < 8 ? Color32{0, 0, 0, 63} : Color32{255, 255, 255, 127};
      EXPECT_EQ(s.color, want) << "block " << b;
    }
  // The work list went back to the pool.
  EXPECT_EQ(ListPool<StreamVertex>::listPool().CountActive(), 0);

  outline->setEffectDistance({0, 0});
  img->Rebuild();
  EXPECT_EQ(img->mesh().currentVertCount(), 4);
  EXPECT_EQ(img->mesh().currentIndexCount(), 6);
}

class Spacing : public GraphicsTest {
 protected:
  void SetUp() override {
    font = korva::test::dejaVuSans();
    if (!font) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
  Text* text(const std::string& s, TextAnchor anchor, Rect r) {
    auto* t = korva::test::makeChild<Text>(canvas, r);
    t->setFont(font);
    t->setFontSize(20);
    t->setAlignment(anchor);
    t->setText(s);
    return t;
  }
  // How far spacing moves each code unit's quad: the first corner of each quad (through the triangles,
  // in copy `copy` of the text's quads), against the same text without the effect.
  std::vector<float> shifts(const std::string& s, TextAnchor anchor, Rect r = {0, 0, 300, 100},
                            std::function<void(GameObject*)> before = {}, int copy = 0) {
    Text* plain = text(s, anchor, r);
    Text* spaced = text(s, anchor, r);
    if (before) before(spaced->gameObject());
    spaced->gameObject()->AddComponent<TextSpacing>()->setSpacing(10);
    plain->Rebuild();
    spaced->Rebuild();
    int units = plain->mesh().currentVertCount() / 4;
    std::vector<float> out;
    const auto& idx = spaced->mesh().indices();
    for (int u = 0; u < units; ++u) {
      float x0 = plain->mesh().vertices()[size_t(4 * u)].position.x;
      float x1 = spaced->mesh().vertices()[idx[size_t(copy * units * 6 + 6 * u)]].position.x;
      out.push_back(x1 - x0);
    }
    return out;
  }
  Font* font = nullptr;
};

TEST_F(Spacing, CharactersMoveByAlignmentAndLine) {
  using A = TextAnchor;
  struct Case {
    const char* text;
    A anchor;
    std::vector<float> shifts;  // per UTF-16 unit
  } cases[] = {
      {"abc", A::UpperLeft, {0, 10, 20}},
      {"abc", A::MiddleRight, {-20, -10, 0}},
      {"abcd", A::LowerCenter, {-15, -5, 5, 15}},
      {"abc", A::UpperCenter, {-10, 0, 10}},
      // Each line on its own: the break ends the first.
      {"ab\ncd", A::UpperLeft, {0, 10, 20, 0, 10}},
      // Markup takes no step of its own; it sits where the text goes on.
      {"<b>ab</b>c", A::UpperLeft, {0, 0, 0, 0, 10, 20, 20, 20, 20, 20}},
      // The second half of a character beyond U+FFFF takes no step either.
      {"a\xF0\x9F\x98\x80"
       "b",
       A::UpperLeft,
       {0, 10, 20, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(shifts(c.text, c.anchor), c.shifts) << c.text;
}

TEST_F(Spacing, WrappedLinesAreLinesOfTheirOwn) {
  // "aaa bbb" wraps after the space in a rect that holds one word: right-aligned, each line keeps its
  // last letter (the trailing space does not count).
  auto got = shifts("aaa bbb", TextAnchor::UpperRight, {0, 0, 50, 100});
  EXPECT_EQ(got, (std::vector<float>{-20, -10, 0, 10, -20, -10, 0}));
}

TEST_F(Spacing, WorksAfterEffectsThatRewriteOrRepeatTheStream) {
  // A gradient first: six vertices a quad instead of four.
  auto afterGradient = shifts("abc", TextAnchor::UpperLeft, {0, 0, 300, 100},
                              [](GameObject* go) { go->AddComponent<GradientColor>(); });
  EXPECT_EQ(afterGradient, (std::vector<float>{0, 10, 20}));
  // An outline first: nine copies of the quads, every one spaced alike.
  auto outline = [](GameObject* go) { go->AddComponent<GraphicOutline>()->setEffectDistance({0, 0.5f}); };
  auto firstCopy = shifts("abc", TextAnchor::UpperLeft, {0, 0, 300, 100}, outline, 0);
  auto lastCopy = shifts("abc", TextAnchor::UpperLeft, {0, 0, 300, 100}, outline, 8);
  EXPECT_EQ(firstCopy, (std::vector<float>{0, 10, 20}));
  EXPECT_EQ(lastCopy, (std::vector<float>{0, 10, 20}));
}

TEST_F(Spacing, WithoutATextItLogsAndLeavesTheGeometry) {
  std::vector<std::string> infos;
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Log) infos.push_back(m);
  });
  auto* img = child<Image>(20, 10);
  img->gameObject()->AddComponent<TextSpacing>();
  img->Rebuild();
  img->Rebuild();
  Log::unsubscribe(id);
  EXPECT_EQ(infos, (std::vector<std::string>{"Missing Text component", "Missing Text component"}));
  EXPECT_EQ(at(img, 0).x, -10);
  EXPECT_EQ(TextSpacing::alignmentOf(TextAnchor::LowerLeft), TextSpacing::HorizontalAligmentType::Left);
  EXPECT_EQ(TextSpacing::alignmentOf(TextAnchor::MiddleCenter), TextSpacing::HorizontalAligmentType::Center);
  EXPECT_EQ(TextSpacing::alignmentOf(TextAnchor::UpperRight), TextSpacing::HorizontalAligmentType::Right);
}

}  // namespace
}  // namespace korva::host::test
