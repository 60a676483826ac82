#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/EngineFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

class ImageTest : public test::EngineTest {
 protected:
  ImageTest() {
    canvas = test::makeCanvas(400, 400);
    atlas = test::makeTexture(100, 100);
    // A 40x30 sprite at (10, 20) of a 100x100 atlas, with a 5-pixel border all round.
    sprite = Sprite::Create(atlas, {10, 20, 40, 30}, {0.5f, 0.5f}, 100, {5, 5, 5, 5});
    plain = Sprite::Create(atlas, {10, 20, 40, 30});
  }
  Image* image(Rect r, Sprite* s, Image::Type type) {
    auto* img = test::makeChild<Image>(canvas, r);
    img->setSprite(s);
    img->setImageType(type);
    frames(1);
    return img;
  }
  // Bounds of the mesh and the area its triangles cover.
  static Rect bounds(const VertexHelper& vh) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& v : vh.vertices()) {
      x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  static float area(const VertexHelper& vh, Vector2* centroid = nullptr) {
    float total = 0;
    Vector2 c;
    auto& v = vh.vertices();
    auto& idx = vh.indices();
    for (size_t i = 0; i < idx.size(); i += 3) {
      Vector3 a = v[idx[i]].position, b = v[idx[i + 1]].position, d = v[idx[i + 2]].position;
      float t = std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
      total += t;
      c += Vector2{(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3} * t;
    }
    if (centroid && total > 0) *centroid = c / total;
    return total;
  }
  Canvas* canvas;
  Texture2D* atlas;
  Sprite* sprite;
  Sprite* plain;
};

TEST_F(ImageTest, SimpleImageSpansTheRectWithTheSpritesTextureRect) {
  Image* img = image({0, 0, 100, 50}, plain, Image::Type::Simple);
  const auto& v = img->mesh().vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].position, (Vector3{-50, -25, 0}));
  EXPECT_EQ(v[2].position, (Vector3{50, 25, 0}));
  EXPECT_FLOAT_EQ(v[0].uv0.x, 0.1f);
  EXPECT_FLOAT_EQ(v[0].uv0.y, 0.2f);
  EXPECT_FLOAT_EQ(v[2].uv0.x, 0.5f);
  EXPECT_FLOAT_EQ(v[2].uv0.y, 0.5f);
  EXPECT_EQ(img->mainTexture(), atlas);

  // Keeping the 4:3 aspect in a square rect: full width, 75 high, centred by the pivot.
  img->setPreserveAspect(true);
  img->rectTransform()->setSizeDelta({100, 100});
  frames(1);
  EXPECT_EQ(bounds(img->mesh()), (Rect{-50, -37.5f, 100, 75}));

  // The override sprite wins while set; native size follows the drawn sprite.
  Sprite* other = Sprite::Create(atlas, {0, 0, 20, 10});
  img->setOverrideSprite(other);
  img->SetNativeSize();
  frames(1);
  EXPECT_EQ(img->rectTransform()->rect().size(), (Vector2{20, 10}));
  EXPECT_EQ(img->sprite(), plain);
}

TEST_F(ImageTest, SlicedImageKeepsItsBordersAndShrinksThemWhenTheRectIsSmaller) {
  struct Case {
    float size;
    float xs[4];
    int quads;
  } cases[] = {
      {100, {-50, -45, 45, 50}, 9},
      {20, {-10, -5, 5, 10}, 9},
      {10, {-5, 0, 0, 5}, 4},  // borders exactly fill the rect: the centre row and column vanish
      {6, {-3, 0, 0, 3}, 4},   // borders scaled down to fit
  };
  for (const Case& c : cases) {
    Image* img = image({0, 0, c.size, c.size}, sprite, Image::Type::Sliced);
    const auto& v = img->mesh().vertices();
    EXPECT_EQ(img->mesh().currentVertCount(), c.quads * 4) << c.size;
    std::set<float> xs;
    for (auto& p : v) xs.insert(p.position.x);
    std::set<float> expect(std::begin(c.xs), std::end(c.xs));
    EXPECT_EQ(xs, expect) << c.size;
    // The first quad is the bottom-left corner: outer UV to inner UV.
    EXPECT_FLOAT_EQ(v[0].uv0.x, 0.10f) << c.size;
    EXPECT_FLOAT_EQ(v[2].uv0.x, 0.15f) << c.size;
    EXPECT_FLOAT_EQ(v[2].uv0.y, 0.25f) << c.size;
  }
  Image* hollow = image({0, 0, 100, 100}, sprite, Image::Type::Sliced);
  hollow->setFillCenter(false);
  frames(1);
  EXPECT_EQ(hollow->mesh().currentVertCount(), 8 * 4);
}

TEST_F(ImageTest, TiledImageRepeatsTheSpriteAndCropsTheLastTiles) {
  Image* img = image({0, 0, 100, 60}, plain, Image::Type::Tiled);
  // 40x30 tiles over 100x60: columns of 40, 40, 20 and two rows.
  ASSERT_EQ(img->mesh().currentVertCount(), 6 * 4);
  const auto& v = img->mesh().vertices();
  const StreamVertex& lastCol = v[2 * 4 + 2];  // third quad, top-right vertex
  EXPECT_FLOAT_EQ(lastCol.position.x, 50);
  EXPECT_FLOAT_EQ(lastCol.uv0.x, 0.1f + 0.4f * 0.5f);
}

TEST_F(ImageTest, FilledImagesCoverTheFilledPartFromTheirOrigin) {
  using M = Image::FillMethod;
  struct Case {
    M method;
    int origin;
    bool clockwise;
    float amount;
    float areaShare;  // of the 100x100 rect
    int sx, sy;       // the side the filled part lies on (-1, 0, 1)
  } cases[] = {
      {M::Horizontal, 0, true, 0.25f, 0.25f, -1, 0},
      {M::Horizontal, 1, true, 0.25f, 0.25f, 1, 0},
      {M::Vertical, 0, true, 0.5f, 0.5f, 0, -1},
      {M::Vertical, 1, true, 0.5f, 0.5f, 0, 1},
      {M::Radial90, 0, true, 0.5f, 0.5f, -1, 1},   // from the bottom-left corner, clockwise from up
      {M::Radial90, 0, false, 0.5f, 0.5f, 1, -1},  // counter-clockwise from the right
      {M::Radial180, 0, true, 0.5f, 0.5f, -1, 0},  // from the bottom edge, the left half first
      {M::Radial180, 2, false, 0.5f, 0.5f, -1, 0},
      {M::Radial360, 0, true, 0.25f, 0.25f, -1, -1},
      {M::Radial360, 0, false, 0.25f, 0.25f, 1, -1},
      {M::Radial360, 1, true, 0.125f, 0.125f, 1, -1},
      {M::Radial360, 2, true, 1.0f, 1.0f, 0, 0},
      {M::Radial360, 3, true, 0.75f, 0.75f, 1, 1},  // all but the bottom-left quarter
  };
  for (const Case& c : cases) {
    Image* img = image({0, 0, 100, 100}, plain, Image::Type::Filled);
    img->setFillMethod(c.method);
    img->setFillOrigin(c.origin);
    img->setFillClockwise(c.clockwise);
    img->setFillAmount(c.amount);
    frames(1);
    Vector2 centre;
    std::string what = "method " + std::to_string(int(c.method)) + " origin " + std::to_string(c.origin) +
                       (c.clockwise ? " cw " : " ccw ") + std::to_string(c.amount);
    EXPECT_NEAR(area(img->mesh(), &centre), c.areaShare * 10000, 1) << what;
    auto side = [](float v) { return std::fabs(v) < 1 ? 0 : v < 0 ? -1 : 1; };
    EXPECT_EQ(side(centre.x), c.sx) << what;
    EXPECT_EQ(side(centre.y), c.sy) << what;
    // Texture coordinates follow positions over the sprite's rect.
    for (auto& v : img->mesh().vertices()) {
      EXPECT_NEAR(v.uv0.x, 0.1f + 0.4f * (v.position.x + 50) / 100, 1e-5f) << what;
      EXPECT_NEAR(v.uv0.y, 0.2f + 0.3f * (v.position.y + 50) / 100, 1e-5f) << what;
    }
  }
  Image* none = image({0, 0, 100, 100}, plain, Image::Type::Filled);
  none->setFillAmount(0);
  frames(1);
  EXPECT_EQ(none->mesh().currentVertCount(), 0);
}

TEST_F(ImageTest, ARectWithoutAreaDrawsNothing) {
  for (Vector2 size : {Vector2{0, 50}, Vector2{50, 0}, Vector2{-10, 20}})
    for (Image::Type t :
         {Image::Type::Simple, Image::Type::Sliced, Image::Type::Tiled, Image::Type::Filled}) {
      Image* img = image({0, 0, size.x, size.y}, sprite, t);
      EXPECT_EQ(img->mesh().currentVertCount(), 0) << size.x << "x" << size.y << " type " << int(t);
    }
}

TEST_F(ImageTest, NativeSizeUsesTheSpritesPixelsPerUnitOverTheCanvasReference) {
  Sprite* dense = Sprite::Create(atlas, {0, 0, 40, 30}, {0.5f, 0.5f}, 200);
  Image* img = image({0, 0, 1, 1}, dense, Image::Type::Simple);
  img->SetNativeSize();
  EXPECT_EQ(img->rectTransform()->rect().size(), (Vector2{20, 15}));
}

}  // namespace
}  // namespace korva
