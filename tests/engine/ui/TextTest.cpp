#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/AssetDecoders.h"
#include "engine/assets/Font.h"
#include "engine/assets/FontAtlas.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TextTest : public test::EngineTest {
 protected:
  TextTest() {
    canvas = test::makeCanvas(400, 300);
    auto bytes = readBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (bytes.empty()) return;
    font = ObjectStore::create<Font>(std::move(bytes));
  }
  void SetUp() override {
    if (!font) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
  Text* text(const std::string& s, Rect r = {0, 0, 200, 100}) {
    auto* t = test::makeChild<Text>(canvas, r);
    t->setFont(font);
    t->setFontSize(20);
    t->setText(s);
    frames(1);
    return t;
  }
  static int quads(const Text* t) { return t->mesh().currentVertCount() / 4; }
  // The quad of a code unit: its corners top-left, top-right, bottom-right, bottom-left.
  static Rect quadRect(const Text* t, int i) {
    const auto& v = t->mesh().vertices();
    Vector3 tl = v[size_t(i) * 4].position, br = v[size_t(i) * 4 + 2].position;
    return {tl.x, br.y, br.x - tl.x, tl.y - br.y};
  }
  Canvas* canvas = nullptr;
  Font* font = nullptr;
};

// One quad per UTF-16 code unit, markup included, in string order; what draws nothing has no area.
TEST_F(TextTest, OneQuadPerUtf16CodeUnitInStringOrder) {
  struct Case {
    std::string text;
    std::vector<int> ink;  // the code units whose quads have area; every other quad has none
  } cases[] = {
      {"abc", {0, 1, 2}},
      {"a b", {0, 2}},
      {"ab\ncd", {0, 1, 3, 4}},
      {"<b>x</b>", {3}},
      {"<color=#ff0000>r</color>", {15}},
      {"<size=30>A</size>", {9}},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", {0, 1}},  // two Chinese characters, one code unit each
      {"a\xF0\x9F\x98\x80"
       "b",
       {0, 3}},                // beyond U+FFFF: two code units (no emoji font here)
      {"</b>", {0, 1, 2, 3}},  // an end tag with nothing open is text
  };
  for (const Case& c : cases) {
    Text* t = text(c.text);
    int units = 0;
    for (unsigned char ch : c.text) units += (ch & 0xC0) != 0x80;
    if (c.text.find("\xF0") != std::string::npos) ++units;
    ASSERT_EQ(quads(t), units) << c.text;
    EXPECT_EQ(t->mesh().currentIndexCount(), units * 6) << c.text;
    for (int i = 0; i < units; ++i) {
      Rect r = quadRect(t, i);
      bool ink = std::find(c.ink.begin(), c.ink.end(), i) != c.ink.end();
      if (i == 1 && c.text.starts_with("a\xF0")) continue;  // the emoji's first unit: whatever the font has
      EXPECT_EQ(r.width * r.height > 0, ink) << c.text << " unit " << i;
    }
    // Characters advance left to right on a line.
    if (c.text.find('\n') == std::string::npos) {
      for (int i = 1; i < units; ++i)
        EXPECT_LE(quadRect(t, i - 1).x, quadRect(t, i).x + 0.01f) << c.text << i;
    }
  }
}

// An inline image's markup keeps a box of its size on the line in its first quad; the rest of the tag
// draws nothing, and the text goes on after the box.
TEST_F(TextTest, QuadMarkupKeepsASpaceForAnInlineImage) {
  std::string markup = "<quad name=smile size=32 width=1.5 />";
  Text* t = text(markup + "hi");
  ASSERT_EQ(quads(t), int(markup.size()) + 2);
  Rect box = quadRect(t, 0);
  EXPECT_FLOAT_EQ(box.width, 48);
  EXPECT_FLOAT_EQ(box.height, 32);
  for (int i = 1; i < int(markup.size()); ++i)
    EXPECT_EQ(quadRect(t, i).width * quadRect(t, i).height, 0) << i;
  Rect h = quadRect(t, int(markup.size()));
  EXPECT_GE(h.x, box.xMax());
  EXPECT_NEAR(h.yMin(), box.yMin(), 1);  // both on the baseline ('h' has no descender)
  // Vertex 3 of the first quad is the box's bottom-left corner.
  EXPECT_EQ(t->mesh().vertices()[3].position, (Vector3{box.x, box.y, 0}));
}

TEST_F(TextTest, ChineseDrawsFromTheFallbackFontIntoTheSameAtlas) {
  Text* t = text("A\xE4\xB8\xAD");  // A, then a character DejaVu lacks
  EXPECT_FALSE(font->HasCharacter(0x4E2D));
  if (Font::systemFallbacks().empty()) GTEST_SKIP() << "no fallback font installed";
  Rect a = quadRect(t, 0), zh = quadRect(t, 1);
  EXPECT_GT(zh.width, a.width);
  EXPECT_GT(zh.height, 10);
  EXPECT_EQ(t->mainTexture(), font->atlas().texture());
}

TEST_F(TextTest, AlignmentPlacesTheBlockInTheRect) {
  // The rect is 200x100 around its pivot: x -100..100, y -50..50.
  struct Case {
    TextAnchor anchor;
    float left, right;  // expected bounds of the line's ink, roughly
    float top, bottom;
  } cases[] = {
      {TextAnchor::UpperLeft, -100, -40, 50, 20},   {TextAnchor::UpperRight, 40, 100, 50, 20},
      {TextAnchor::MiddleCenter, -30, 30, 15, -15}, {TextAnchor::LowerLeft, -100, -40, -20, -50},
      {TextAnchor::LowerRight, 40, 100, -20, -50},
  };
  for (const Case& c : cases) {
    Text* t = text("HHHH");
    t->setAlignment(c.anchor);
    frames(1);
    Rect first = quadRect(t, 0), last = quadRect(t, 3);
    std::string what = "anchor " + std::to_string(int(c.anchor));
    EXPECT_GE(first.x, c.left - 0.5f) << what;
    EXPECT_LE(last.xMax(), c.right + 0.5f) << what;
    EXPECT_LE(first.yMax(), c.top + 0.5f) << what;
    EXPECT_GE(first.yMin(), c.bottom - 0.5f) << what;
    if (c.anchor == TextAnchor::MiddleCenter) {
      EXPECT_NEAR(first.x + last.xMax(), 0, 3) << what;
    }
    if (c.anchor == TextAnchor::UpperRight || c.anchor == TextAnchor::LowerRight) {
      EXPECT_NEAR(last.xMax(), 100, 3) << what;
    }
  }
}

TEST_F(TextTest, WrapsAtSpacesTruncatesLinesThatDoNotFitAndBestFitShrinks) {
  Text* t = text("one two three four five six seven", {0, 0, 120, 200});
  TextGenerator& gen = t->cachedTextGenerator();
  ASSERT_GT(gen.lineCount(), 2);
  for (const auto& line : gen.lines()) {
    // No line starts with a space, and every line's ink fits the width.
    EXPECT_NE(t->text()[size_t(line.startCharIdx)], ' ');
  }
  for (int i = 0; i < quads(t); ++i) EXPECT_LE(quadRect(t, i).xMax(), 60.5f) << i;

  // Overflow keeps one line; truncation drops the lines below the rect.
  t->setHorizontalOverflow(HorizontalWrapMode::Overflow);
  frames(1);
  EXPECT_EQ(gen.lineCount(), 1);
  t->setHorizontalOverflow(HorizontalWrapMode::Wrap);
  t->rectTransform()->setSizeDelta({120, 30});
  frames(1);
  EXPECT_EQ(gen.lineCount(), 1);
  EXPECT_LT(quads(t), int(t->text().size()));
  t->setVerticalOverflow(VerticalWrapMode::Overflow);
  frames(1);
  EXPECT_EQ(quads(t), int(t->text().size()));

  // Best fit: the largest size at which everything fits.
  t->setVerticalOverflow(VerticalWrapMode::Truncate);
  t->setResizeTextForBestFit(true);
  t->setResizeTextMinSize(4);
  t->setResizeTextMaxSize(60);
  frames(1);
  int fit = gen.fontSizeUsedForBestFit();
  EXPECT_LT(fit, 20);
  EXPECT_GE(fit, 4);
  EXPECT_EQ(quads(t), int(t->text().size()));
  EXPECT_LE(gen.textSize().y, 30.01f);
}

// Sizes past what a glyph atlas holds draw at the largest one it does, said once in the log: best fit up
// to the largest int over a huge rect ends (its midpoint does not overflow), and so does a huge font size.
TEST_F(TextTest, SizesPastWhatTheAtlasHoldsDrawAtItsLargest) {
  std::vector<std::string> warnings;
  const int id = Log::subscribe([&](const std::string& m, const std::string&, LogType type) {
    if (type == LogType::Warning) warnings.push_back(m);
  });
  Text* fit = text("Hi", {0, 0, 1e6f, 1e6f});
  fit->setResizeTextForBestFit(true);
  fit->setResizeTextMinSize(1);
  fit->setResizeTextMaxSize(2147483647);
  frames(2);
  EXPECT_EQ(fit->cachedTextGenerator().fontSizeUsedForBestFit(), FontAtlas::kMaxGlyphSize);
  Text* big = text("Hg<size=100000>x</size>", {0, 0, 1e6f, 1e6f});
  big->setFontSize(30000);
  frames(2);
  for (int i = 0; i < quads(big); ++i)
    EXPECT_LE(quadRect(big, i).height, 1.5f * FontAtlas::kMaxGlyphSize) << i;
  Log::unsubscribe(id);
  ASSERT_EQ(warnings.size(), 2u) << "once per text";
  EXPECT_NE(warnings[0].find("glyphs render at most 1024 pixels high"), std::string::npos) << warnings[0];
}

TEST_F(TextTest, RichTextColoursSizesAndStyles) {
  Text* t = text("a<color=#00ff0080>b</color><size=40>c</size><b>d</b><i>e</i>");
  t->setColor({1, 0, 0, 1});
  frames(1);
  const auto& v = t->mesh().vertices();
  auto colourOf = [&](size_t unit) { return v[unit * 4].color; };
  EXPECT_EQ(colourOf(0), (Color32{255, 0, 0, 255}));
  size_t b = t->text().find('b', 2);
  EXPECT_EQ(colourOf(b), (Color32{0, 255, 0, 128}));
  size_t c = t->text().find(">c") + 1;
  EXPECT_GT(quadRect(t, int(c)).height, quadRect(t, 0).height * 1.5f);
  // Bold and italic are drawn (synthesised here): the glyphs differ from the plain ones.
  Text* plain = text("de");
  size_t d = t->text().find(">d") + 1, e = t->text().find(">e") + 1;
  EXPECT_GT(quadRect(t, int(d)).width, quadRect(plain, 0).width);
  EXPECT_GT(quadRect(t, int(e)).width, quadRect(plain, 1).width);
  // Without rich text the tags are plain characters.
  t->setSupportRichText(false);
  frames(1);
  EXPECT_GT(quadRect(t, 1).width, 0);
}

TEST_F(TextTest, ALayoutWithoutChangeIsCachedAndPreferredSizesMeasure) {
  std::string paragraph;
  while (paragraph.size() < 2000) paragraph += "lorem ipsum dolor sit amet ";
  Text* t = text(paragraph, {0, 0, 300, 2000});
  TextGenerator& gen = t->cachedTextGenerator();
  uint64_t layouts = gen.layoutCount();
  t->SetVerticesDirty();  // a rebuild with nothing changed
  frames(1);
  EXPECT_EQ(UISystem::stats().rebuiltGraphics, 1);
  EXPECT_EQ(gen.layoutCount(), layouts);
  // A colour change recolours without laying out; rich-text colours keep theirs, with the text's alpha.
  t->setText(paragraph + "<color=#00ff00>g</color>");
  frames(1);
  layouts = gen.layoutCount();
  t->setColor({0, 0, 1, 0.5f});
  frames(1);
  EXPECT_EQ(gen.layoutCount(), layouts);
  EXPECT_EQ(t->mesh().vertices()[0].color, (Color32{0, 0, 255, 127}));
  size_t g = t->text().rfind('g');
  EXPECT_EQ(t->mesh().vertices()[g * 4].color, (Color32{0, 255, 0, 127}));
  t->setFontSize(21);
  frames(1);
  EXPECT_EQ(gen.layoutCount(), layouts + 1);

  // Line spacing multiplies the distance between lines.
  Text* lines = text("A\nA", {0, 0, 200, 200});
  float gap1 = quadRect(lines, 0).y - quadRect(lines, 2).y;
  lines->setLineSpacing(2);
  frames(1);
  EXPECT_NEAR(quadRect(lines, 0).y - quadRect(lines, 2).y, 2 * gap1, 1);

  Text* w = text("HH");
  float one = w->preferredWidth();
  w->setText("HHHH");
  EXPECT_NEAR(w->preferredWidth(), 2 * one, 1);
  w->setText("H\nH\nH");
  float h3 = w->preferredHeight();
  w->setText("H");
  EXPECT_NEAR(h3, 3 * w->preferredHeight(), 2);
}

// A text laid out before the atlas grew is laid out again in the same pass: its texture coordinates
// must match a fresh layout against the grown atlas.
TEST_F(TextTest, TextsFollowTheAtlasWhenItGrows) {
  Text* early = text("abc");
  uint64_t generation = font->atlas().generation();
  int width = font->atlas().width();
  std::string many;
  for (uint32_t cp = 0x41; cp < 0x41 + 58; ++cp) many += char(cp);  // A..z at a large size
  Text* big = text(many, {0, 0, 4000, 400});
  big->setFontSize(90);
  big->setHorizontalOverflow(HorizontalWrapMode::Overflow);
  frames(1);
  ASSERT_NE(font->atlas().generation(), generation);
  EXPECT_GT(font->atlas().width() * font->atlas().height(), width * width);
  TextGenerator fresh;
  fresh.Populate("abc", early->GetGenerationSettings(early->GetPixelAdjustedRect().size()));
  ASSERT_EQ(fresh.verts().size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_FLOAT_EQ(early->mesh().vertices()[i].uv0.x, fresh.verts()[i].uv0.x) << i;
    EXPECT_FLOAT_EQ(early->mesh().vertices()[i].uv0.y, fresh.verts()[i].uv0.y) << i;
  }
  for (const auto& v : big->mesh().vertices()) {
    EXPECT_LE(v.uv0.x, 1.f);
    EXPECT_LE(v.uv0.y, 1.f);
  }
}

TEST_F(TextTest, DamagedFontsAreRefusedAndTextWithoutAFontDrawsNothing) {
  auto bytes = font->data();
  std::string error;
  auto cut = bytes;
  cut.resize(bytes.size() / 2);
  EXPECT_FALSE(Font::validate(cut, error));
  auto scrambled = bytes;
  for (size_t i = 200; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
  EXPECT_FALSE(Font::validate(scrambled, error));
  EXPECT_FALSE(error.empty());
  // A damaged font in a bundle: loading it fails with the asset named, and nothing else breaks.
  std::string path = std::string(KORVA_BINARY_DIR) + "/test-output/damaged_font.bundle";
  std::filesystem::create_directories(std::string(KORVA_BINARY_DIR) + "/test-output");
  BundleWriter w("fonts");
  w.addAsset("assets/fonts/broken.ttf", AssetKind::Font, cut);
  ASSERT_TRUE(w.writeFile(path));
  std::vector<std::string> logged;
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType) { logged.push_back(m); });
  AssetBundle* bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->LoadAsset<Font>("broken"), nullptr);
  Log::unsubscribe(id);
  bool named = false;
  for (auto& m : logged) named = named || m.find("assets/fonts/broken.ttf") != std::string::npos;
  EXPECT_TRUE(named) << (logged.empty() ? "nothing logged" : logged.back());
  bundle->Unload(true);

  // A font object made of bad bytes anyway (the validator is the gate) lays nothing out.
  Font* broken = ObjectStore::create<Font>(std::vector<uint8_t>(64, 0));
  Text* t = text("abc");
  t->setFont(broken);
  frames(1);
  EXPECT_EQ(quads(t), 0);
}

}  // namespace
}  // namespace korva
