// The text helpers on real texts: the link conversion and its UTF-16 ranges, inline images and their
// pool, click boxes per line, bad markup, and the no-break space and line feed companions.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "host/ui/graphics/CTextLineFeed.h"
#include "host/ui/graphics/LinkImageText.h"
#include "host/ui/graphics/TextNonBreakingSpace.h"
#include "tests/host/ui/graphics/GraphicsFixture.h"

namespace korva::host::test {
namespace {

class TextHelper : public GraphicsTest {
 protected:
  // Without the font the test is skipped before the loader is set; TearDown still runs and clears
  // an empty slot.
  void SetUp() override {
    font = korva::test::dejaVuSans();
    if (!font) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The loader is static and captures this fixture, so TearDown has to clear it before the
    // fixture is gone. It notes each request, even for the one name it answers with null.
    LinkImageText::setFunLoadSprite([this](std::string name) -> Sprite* {
      loads.push_back(name);
      if (name == "missing") return nullptr;
      Sprite* s = Sprite::Create(korva::test::makeTexture(4, 4), {0, 0, 4, 4});
      // The sprite carries the requested name, so a test can tell which request an image ended up
      // with.
      s->setName(name);
      return s;
    });
  }
  void TearDown() override { LinkImageText::setFunLoadSprite({}); }

  // Plain Text is the other type used here, for the companions and as a reference layout. The font
  // size of 20 is what a size in percent is worked out from.
  template <class T = LinkImageText>
  T* text(const std::string& s, Rect r = {0, 0, 300, 100}, TextAnchor anchor = TextAnchor::UpperLeft) {
    auto* t = korva::test::makeChild<T>(canvas, r);
    t->setFont(font);
    t->setFontSize(20);
    t->setAlignment(anchor);
    t->setText(s);
    return t;
  }
  // Clicks the text at a point of its local space (an overlay canvas: screen = canvas space here).
  std::vector<std::string> clickAt(LinkImageText* t, Vector2 local) {
    std::vector<std::string> got;
    // Each call sets a new handler, because the previous one refers to a list that no longer
    // exists.
    t->setOnHrefClick([&](std::string name) { got.push_back(name); });
    PointerEventData e;
    Vector3 world = t->transform()->TransformPoint({local.x, local.y, 0});
    // Press and current position are the same point, as in a click without a drag.
    e.pressPosition = e.position = {world.x, world.y};
    t->OnPointerClick(e);
    return got;
  }
  static Vector2 centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
  // Active images among the text's inline images.
  static int shown(const LinkImageText* t) {
    // The pool keeps images that are out of use, disabled, so its size alone does not tell how
    // many show.
    int n = 0;
    for (const auto& img : t->imagesPool()) n += img && img->enabled();
    return n;
  }

  Font* font = nullptr;
  std::vector<std::string> loads;
};

TEST_F(TextHelper, LinksBecomeBlueTextWithUtf16Ranges) {
  auto* t = text("see <a href=shop>the shop</a>!");
  EXPECT_EQ(t->outputText(), "see <color=blue>the shop</color>!");
  ASSERT_EQ(t->hrefInfos().size(), 1u);
  EXPECT_EQ(t->hrefInfos()[0].name, "shop");
  // Each character of the output, tags included, takes four vertices. "see " is 4 characters and
  // "<color=blue>" 12, so the link starts at vertex 64. The end is inclusive: the last of its 8
  // characters is number 23, whose last vertex is 95.
  EXPECT_EQ(t->hrefInfos()[0].startIndex, (4 + 12) * 4);
  EXPECT_EQ(t->hrefInfos()[0].endIndex, (4 + 12 + 8 - 1) * 4 + 3);

  // Chinese (one unit each) and an emoji (two units) before the link: the range still covers exactly the
  // link text's quads in the layout.
  auto* cjk = text("\xE4\xBD\xA0\xE5\xA5\xBD\xF0\x9F\x98\x80<a href=x>\xE9\x93\xBE\xE6\x8E\xA5</a>");
  // The text is converted when it is set, but the mesh and the click boxes need a rebuild.
  cjk->Rebuild();
  ASSERT_EQ(cjk->hrefInfos().size(), 1u);
  const auto& link = cjk->hrefInfos()[0];
  // Before the link come 2 + 2 = 4 UTF-16 units and the 12 of the colour tag. Counting code points
  // would give 3 and UTF-8 bytes 10, and both would shift the range off the link.
  EXPECT_EQ(link.startIndex, (4 + 12) * 4);
  EXPECT_EQ(link.endIndex, (4 + 12 + 2 - 1) * 4 + 3);
  const auto& v = cjk->mesh().vertices();
  ASSERT_GT(v.size(), size_t(link.endIndex));
  // Vertices 0 and 2 are opposite corners of a quad. Characters of a tag have quads of no width,
  // which marks where the link's visible text begins and ends.
  auto hasArea = [&](int quad) {
    return v[size_t(4 * quad)].position.x != v[size_t(4 * quad + 2)].position.x;
  };
  EXPECT_FALSE(hasArea(link.startIndex / 4 - 1)) << "the quad before is the colour tag's '>'";
  EXPECT_TRUE(hasArea(link.startIndex / 4));
  EXPECT_TRUE(hasArea(link.endIndex / 4));
  EXPECT_FALSE(hasArea(link.endIndex / 4 + 1)) << "the quad after is the end tag's '<'";
  ASSERT_EQ(link.boxes.size(), 1u);
  EXPECT_EQ(clickAt(cjk, centre(link.boxes[0])), std::vector<std::string>{"x"});
}

TEST_F(TextHelper, InlineImagesSitOnTheirBoxesAndTheBoxesQuadHides) {
  auto* t = text("<quad name=smile size=32 width=1 />hi");
  t->Rebuild();
  ASSERT_EQ(t->imagesPool().size(), 1u);
  Image* img = t->imagesPool()[0].get();
  EXPECT_EQ(img->gameObject()->name(), "InlineImage");
  EXPECT_EQ(img->transform()->parent(), t->transform());
  ASSERT_TRUE(img->sprite());
  EXPECT_EQ(img->sprite()->name(), "smile");
  // Without this the image would take presses meant for the text under it.
  EXPECT_FALSE(img->raycastTarget());
  EXPECT_EQ(img->rectTransform()->sizeDelta(), (Vector2{32, 32}));
  // Vertex 3 (the box's bottom-left corner) as the plain layout of the same string has it.
  auto* plain = text<Text>(t->outputText());
  plain->Rebuild();
  Vector3 p = at(plain, 3);
  // The image's centre lies half its width of 32 right of the corner and 8 units above it.
  EXPECT_EQ(img->rectTransform()->anchoredPosition(), (Vector2{p.x + 16, p.y + 8}));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(at(t, i), at(plain, 0)) << "the box's quad is one point";
  // The same sprite is not loaded again on the next update.
  t->SetVerticesDirty();
  // The text has been set, rebuilt and marked dirty by now, yet the loader was asked once.
  EXPECT_EQ(loads, std::vector<std::string>{"smile"});
}

TEST_F(TextHelper, ThePoolGrowsShrinksAndLeavesOtherChildImagesAlone) {
  auto* t = text("<quad name=a size=16 width=1 />");
  GameObject* badge = GameObject::Create("Badge", GameObject::TransformKind::Rect);
  badge->transform()->SetParent(t->transform(), false);
  // This image is a child of the text but does not come from the pool, so updates must neither
  // disable it nor give it a sprite.
  auto* badgeImage = badge->AddComponent<Image>();
  t->setText(
      "<quad name=a size=16 width=1 /><quad name=b size=16 width=1 /><quad name=c size=50% width=1 />");
  EXPECT_EQ(t->imagesPool().size(), 3u);
  EXPECT_EQ(shown(t), 3);
  EXPECT_EQ(t->imagesPool()[2]->rectTransform()->sizeDelta(), (Vector2{10, 10})) << "50% of the font size";
  t->setText("x<quad name=b size=16 width=1 />");
  EXPECT_EQ(shown(t), 1);
  // Images are handed out from the front of the pool, so the first one changes from "a" to "b" and
  // the other two are disabled.
  EXPECT_EQ(t->imagesPool()[0]->sprite()->name(), "b");
  EXPECT_TRUE(badgeImage->enabled());
  EXPECT_FALSE(badgeImage->sprite());
  int inline_ = 0;
  for (Transform* c : t->transform()->children()) inline_ += c->gameObject()->name() == "InlineImage";
  EXPECT_EQ(inline_, 3) << "pooled images stay as children";

  // A sprite the loader cannot find leaves the image without one, still shown and sized.
  t->setText("<quad name=missing size=24 width=1 />");
  EXPECT_EQ(shown(t), 1);
  // This image showed "b" a moment ago, so a failed load has to clear the old sprite too.
  EXPECT_FALSE(t->imagesPool()[0]->sprite());
  EXPECT_EQ(t->imagesPool()[0]->rectTransform()->sizeDelta(), (Vector2{24, 24}));
}

TEST_F(TextHelper, AWrappedLinkHasABoxPerLineWhateverTheAlignment) {
  for (TextAnchor anchor : {TextAnchor::UpperLeft, TextAnchor::UpperCenter, TextAnchor::UpperRight}) {
    // The second line is the shorter: centred or right-aligned, it starts right of the first line's start.
    auto* t = text("<a href=far>wonderful shop</a>", {0, 0, 120, 200}, anchor);
    t->Rebuild();
    ASSERT_EQ(t->hrefInfos().size(), 1u);
    const auto& boxes = t->hrefInfos()[0].boxes;
    ASSERT_EQ(boxes.size(), 2u) << int(anchor);
    // The y axis points up, so each later line's box lies below the one before it.
    for (size_t i = 1; i < boxes.size(); ++i)
      EXPECT_LE(boxes[i].yMax(), boxes[i - 1].yMin() + 1e-3f) << "boxes of different lines do not overlap";
    // The last box is the shorter line's. A box that began at the first line's start would miss
    // the text when centred or right-aligned.
    EXPECT_EQ(clickAt(t, centre(boxes.back())), std::vector<std::string>{"far"});
    EXPECT_TRUE(clickAt(t, {boxes[0].xMin() - 30, boxes[0].yMax() + 30}).empty());
  }
}

TEST_F(TextHelper, AClickReportsOnlyTheLinkItLandsOn) {
  auto* t = text("<a href=one>first</a> and <a href=two>second</a>");
  t->Rebuild();
  ASSERT_EQ(t->hrefInfos().size(), 2u);
  EXPECT_EQ(clickAt(t, centre(t->hrefInfos()[1].boxes[0])), std::vector<std::string>{"two"});
  EXPECT_EQ(clickAt(t, centre(t->hrefInfos()[0].boxes[0])), std::vector<std::string>{"one"});
  // New text: new links and boxes at the next rebuild.
  Rect before = t->hrefInfos()[1].boxes[0];
  t->setText("<a href=three>third</a>");
  t->Rebuild();
  ASSERT_EQ(t->hrefInfos().size(), 1u);
  EXPECT_TRUE(clickAt(t, centre(before)).empty());
  EXPECT_EQ(clickAt(t, centre(t->hrefInfos()[0].boxes[0])), std::vector<std::string>{"three"});
}

TEST_F(TextHelper, BadMarkupStaysText) {
  struct Case {
    const char* text;
    const char* output;
    // The expected numbers of links and of inline images showing.
    size_t links, images;
  } cases[] = {
      {"<a href=x>no end", "<a href=x>no end", 0, 0},
      {"<a href=>empty name</a>", "<a href=>empty name</a>", 0, 0},
      {"<quad name=a size=big width=1 />", "<quad name=a size=big width=1 />", 0, 0},
      {"<a href=x></a>", "<color=blue></color>", 1, 0},
      {"<quad name=a size=16 width=1 />", "<quad name=a size=16 width=1 />", 0, 1},
      {"\xFF<a href=x>y</a>", "\xEF\xBF\xBD<color=blue>y</color>", 1, 0},
  };
  for (const Case& c : cases) {
    auto* t = text(c.text);
    t->Rebuild();
    EXPECT_EQ(t->outputText(), c.output) << c.text;
    EXPECT_EQ(t->hrefInfos().size(), c.links) << c.text;
    EXPECT_EQ(size_t(shown(t)), c.images) << c.text;
    // A link without text takes no clicks.
    for (const auto& info : t->hrefInfos()) {
      // For "<a href=x></a>" the start is 12 x 4 = 48 and the inclusive end 11 x 4 + 3 = 47. An
      // end before the start therefore marks an empty link.
      if (info.endIndex < info.startIndex) {
        EXPECT_TRUE(info.boxes.empty()) << c.text;
      }
    }
  }
}

TEST_F(TextHelper, NoBreakSpacesReplaceSpacesOutsideTags) {
  auto* t = text<Text>("a b c");
  t->gameObject()->AddComponent<TextNonBreakingSpace>();
  // Adding the component converts the text at once. C2 A0 is the no-break space in UTF-8, and the
  // literal is split because a following b or c would be read as part of the hex escape.
  EXPECT_EQ(t->text(),
            "a\xC2\xA0"
            "b\xC2\xA0"
            "c");
  // Text set later is converted too. Spaces inside a tag stay as they are, since they separate its
  // attributes.
  t->setText("<quad name=x size=8 width=1 /> <b>x y</b>");
  EXPECT_EQ(t->text(), "<quad name=x size=8 width=1 />\xC2\xA0<b>x\xC2\xA0y</b>");
  // Whatever stands between '<' and the next '>' counts as a tag, even in a plain comparison, so
  // the spaces in "< 2 and 3 >" are kept.
  EXPECT_EQ(TextNonBreakingSpace::replaceSpaces("1 < 2 and 3 > 2", true),
            "1\xC2\xA0< 2 and 3 >\xC2\xA0"
            "2");
}

TEST_F(TextHelper, BackslashNBecomesALineBreakFromTheNextFrame) {
  // In the source "\\n" is a backslash and an n, two characters. The lone backslash at the end has
  // no n after it and has to survive.
  auto* t = text<Text>("one\\ntwo\\");
  t->gameObject()->AddComponent<CTextLineFeed>();
  EXPECT_EQ(t->text(), "one\\ntwo\\");
  frames(1);
  EXPECT_EQ(t->text(), "one\ntwo\\");
  // The component goes on working after its first frame, so later text is converted as well.
  t->setText("three\\nfour");
  frames(1);
  EXPECT_EQ(t->text(), "three\nfour");
}

}  // namespace
}  // namespace korva::host::test
