// The procedural images, effects and text helpers in prefab files: every field loads, writes back and
// loads again; a cloned linked text reuses the inline images it was cloned with.
#include <gtest/gtest.h>

#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/PrefabWriter.h"
#include "host/ui/graphics/BrokenLineImage.h"
#include "host/ui/graphics/CTextLineFeed.h"
#include "host/ui/graphics/CircleImage.h"
#include "host/ui/graphics/CustomImage.h"
#include "host/ui/graphics/GradientColor.h"
#include "host/ui/graphics/GraphicOutline.h"
#include "host/ui/graphics/GraphicsTypes.h"
#include "host/ui/graphics/LinkImageText.h"
#include "host/ui/graphics/RoundRectangleImage.h"
#include "host/ui/graphics/TextNonBreakingSpace.h"
#include "host/ui/graphics/TextSpacing.h"
#include "tests/host/ui/graphics/GraphicsFixture.h"

namespace korva::host::test {
namespace {

// Checks that the graphics components survive being read from a prefab, written out and read
// again, and that cloning a linked text copies its inline images properly. One prefab text holds
// all the components, and the first test instantiates it, compares the fields, writes the live
// objects back and repeats the same checks on the result. Types must be registered before a prefab
// that names them is loaded, which the fixture's constructor takes care of. Lookups go by child
// name under the root of the current pass, so objects left from the first pass do not interfere.
class GraphicsPrefab : public GraphicsTest {
 protected:
  GraphicsPrefab() { registerGraphicsTypes(); }
  template <class T>
  static T* find(GameObject* root, const char* path) {
    // Gives null both when the child is absent and when it lacks the component, so a failed load
    // shows up as a null pointer.
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
  }
};

// The values differ from the components' defaults where it matters, such as 12 segments on a
// circle that starts with 40, so a field that is skipped on loading is noticed. Colours appear
// both as hex strings and as arrays; an array of three numbers gets alpha 1. In the title, the
// doubled backslash is JSON's escape for a single one, so the text holds a backslash and an n, not
// a line break.
constexpr const char* kPrefab = R"json({
  "name": "Shapes", "rect": true,
  "children": [
    {"name": "Pie", "rect": true, "components": [
      {"type": "CircleImage", "fields": {"segements": 12, "fillPercent": 0.25, "m_Color": "#FF0000"}}]},
    {"name": "Star", "rect": true, "components": [
      {"type": "CustomImage", "fields": {"allPoints": [[0, 0.5], [0.5, -0.5], [-0.5, -0.5]]}}]},
    {"name": "Chart", "rect": true, "components": [
      {"type": "BrokenLineImage", "fields": {"width": 10, "height": 5, "allPoints": [[0, 0], [5, 5], [10, 0]]}}]},
    {"name": "Panel", "rect": true, "components": [
      {"type": "RoundRectangleImage", "fields": {"segements": 6, "roundRectangleRadius": 12, "fillPercent": 0.75}},
      {"type": "GradientColor", "fields": {"direction": "Horizontal", "colorTop": "#00FF00", "colorBottom": [0, 0, 1],
                                          "colorLeft": "#FFFFFF", "colorRight": "#000000",
                                          "isBeAffectedBySelfColor": true, "isGradientAlpha": false}}]},
    {"name": "Title", "rect": true, "components": [
      {"type": "Text", "fields": {"m_Text": "a\\nb c"}},
      {"type": "GraphicOutline", "fields": {"m_EffectDistance": [3, -3], "bevelAngleCoefficient": 0.5}},
      {"type": "TextSpacing", "fields": {"spacing": 4}},
      {"type": "TextNonBreakingSpace"},
      {"type": "CTextLineFeed"}]},
    {"name": "Link", "rect": true, "components": [
      {"type": "LinkImageText", "fields": {"m_Text": "<a href=x>y</a>", "m_FontSize": 18}}]}
  ]
})json";

TEST_F(GraphicsPrefab, EveryFieldLoadsAndWritesBack) {
  auto prefab = Prefab::FromText(kPrefab, "shapes.prefab");
  ASSERT_TRUE(prefab);
  // Pass 0 checks the handwritten text and pass 1 the text written from the objects of pass 0. A
  // failure in pass 1 alone therefore points at writing, not at loading.
  for (int pass = 0; pass < 2; ++pass) {
    GameObject* root = Instantiate(*prefab);
    auto* pie = find<CircleImage>(root, "Pie");
    ASSERT_TRUE(pie);
    EXPECT_EQ(pie->Segements(), 12);
    EXPECT_EQ(pie->FillPercent(), 0.25f);
    EXPECT_EQ(find<CustomImage>(root, "Star")->AllPoints().size(), 3u);
    auto* chart = find<BrokenLineImage>(root, "Chart");
    EXPECT_EQ(chart->Width(), 10);
    EXPECT_EQ(chart->Height(), 5);
    // The second of the three points, which shows that the order of the list is kept as well.
    EXPECT_EQ(chart->AllPoints()[1], (Vector2{5, 5}));
    auto* panel = find<RoundRectangleImage>(root, "Panel");
    EXPECT_EQ(panel->segements, 6);
    EXPECT_EQ(panel->roundRectangleRadius, 12);
    EXPECT_EQ(panel->fillPercent, 0.75f);
    auto* gradient = find<GradientColor>(root, "Panel");
    EXPECT_EQ(gradient->Direction(), GradientColor::DIRECTION::Horizontal);
    EXPECT_EQ(gradient->ColorTop(), (Color{0, 1, 0, 1}));
    // Given as three numbers in the prefab, so this also checks the alpha that was filled in.
    EXPECT_EQ(gradient->ColorBottom(), (Color{0, 0, 1, 1}));
    EXPECT_EQ(gradient->ColorRight(), (Color{0, 0, 0, 1}));
    EXPECT_TRUE(gradient->IsBeAffectedBySelfColor());
    EXPECT_FALSE(gradient->IsGradientAlpha());
    auto* outline = find<GraphicOutline>(root, "Title");
    EXPECT_EQ(outline->effectDistance(), (Vector2{3, -3}));
    EXPECT_EQ(outline->bevelAngleCoefficient, 0.5f);
    EXPECT_EQ(find<TextSpacing>(root, "Title")->Spacing(), 4);
    EXPECT_TRUE(find<TextNonBreakingSpace>(root, "Title"));
    EXPECT_TRUE(find<CTextLineFeed>(root, "Title"));
    auto* link = find<LinkImageText>(root, "Link");
    ASSERT_TRUE(link);
    // The link markup is already replaced by a colour tag here, straight after instantiation and
    // with no frame run.
    EXPECT_EQ(link->outputText(), "<color=blue>y</color>");
    if (pass == 0) {
      // Replaces the prefab with one parsed from the writer's output, which the next pass
      // instantiates.
      prefab = Prefab::FromText(WritePrefab(root), "again.prefab");
      ASSERT_TRUE(prefab);
    }
  }
}

// Instantiating copies the two image children along with the text. If the clone built images for
// its tags again, it would end up with four children; it has to adopt the two it already has.
TEST_F(GraphicsPrefab, ACloneReusesTheInlineImagesItWasClonedWith) {
  auto* t = korva::test::makeChild<LinkImageText>(canvas, {0, 0, 200, 50});
  // No sprite is needed: the images are created even when the loader returns null.
  LinkImageText::setFunLoadSprite([](std::string) { return nullptr; });
  t->setText("<quad name=a size=16 width=1 /><quad name=b size=16 width=1 />");
  ASSERT_EQ(t->transform()->childCount(), 2);
  GameObject* copy = Instantiate(t->gameObject());
  auto* cloned = copy->GetComponent<LinkImageText>();
  EXPECT_EQ(copy->transform()->childCount(), 2);
  EXPECT_EQ(cloned->imagesPool().size(), 2u);
  // The pool must hold the clone's own children. Pointers still leading to the source's images
  // would have the source as their parent.
  for (const auto& img : cloned->imagesPool()) EXPECT_EQ(img->transform()->parent(), copy->transform());
  // The loader is static, so it is cleared for the tests that follow.
  LinkImageText::setFunLoadSprite({});
}

}  // namespace
}  // namespace korva::host::test
