// Cameras, sprite renderers, sorting layers and render textures drawn through the frame's render step.
#include <gtest/gtest.h>

#include "engine/assets/Sprite.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/frame/Player.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "tests/engine/render/RenderFixture.h"

namespace korva::test {
namespace {

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

class SceneRenderTest : public RenderTest {
 public:
  // An orthographic camera at z = -10 that sees 8 x 8 world units around (x, y).
  Camera* camera(Color background, float depth = 0, Vector2 at = {0, 0}) {
    GameObject* go = GameObject::Create("camera");
    go->transform()->setPosition({at.x, at.y, -10});
    auto* cam = go->AddComponent<Camera>();
    cam->setOrthographic(true);
    cam->setOrthographicSize(4);
    cam->setBackgroundColor(background);
    cam->setDepth(depth);
    return cam;
  }
  // A plain texture of one colour.
  Texture2D* solid(int w, int h, Color c) {
    auto* t = ObjectStore::create<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
    t->Apply();
    return t;
  }
  // A sprite renderer showing a whole texture at 8 pixels per unit, centred at (x, y).
  SpriteRenderer* sprite(Texture2D* tex, Vector2 at, int order = 0, std::string layer = "Default") {
    GameObject* go = GameObject::Create("sprite");
    go->transform()->setPosition({at.x, at.y, 0});
    auto* r = go->AddComponent<SpriteRenderer>();
    r->setSprite(Sprite::Create(tex, {0, 0, float(tex->width()), float(tex->height())}, {0.5f, 0.5f}, 8));
    r->setSortingOrder(order);
    r->setSortingLayerName(std::move(layer));
    return r;
  }
};

TEST_F(SceneRenderTest, CamerasClearTheirViewportsInDepthOrder) {
  Camera* late = camera({0, 0, 1, 1}, 1);
  late->setRect({0.5f, 0, 0.5f, 1});  // right half, drawn after the full-screen one
  camera({1, 0, 0, 1}, 0);
  frames(1);
  ImageData img = renderer().captureScreen();
  expectGolden(img, "scene_clear");
  EXPECT_TRUE(near(pixelAt(img, 10, 10), kRed));
  EXPECT_TRUE(near(pixelAt(img, 50, 50), kBlue));
}

TEST_F(SceneRenderTest, SpritesSortByLayerThenOrderAndHonourTheCullingMask) {
  camera({0, 0, 0, 1});
  Texture2D* red = solid(16, 16, {1, 0, 0, 1});
  Texture2D* green = solid(16, 16, {0, 1, 0, 1});
  Texture2D* blue = solid(16, 16, {0, 0, 1, 1});
  sprite(red, {-1, 0}, 5, "uiLayer");  // the higher layer wins over a higher order below it
  sprite(green, {0, 0}, 9);
  sprite(blue, {1, 0}, 10)->gameObject()->setLayer(3);
  Camera::main()->setCullingMask(~(1 << 3));  // the blue one is on a layer the camera does not see
  SpriteRenderer* flipped = sprite(solid(16, 8, {1, 1, 0, 1}), {2, 3});
  flipped->setColor({0, 1, 1, 1});                                 // tint: yellow times cyan is green
  Object::DestroyImmediate(sprite(blue, {-3, -3})->gameObject());  // gone: never drawn
  sprite(blue, {3, -3})->setEnabled(false);

  frames(1);
  ImageData img = renderer().captureScreen();
  expectGolden(img, "scene_sprites");
  EXPECT_TRUE(near(pixelAt(img, 30, 32), kRed));    // red over green where they overlap
  EXPECT_TRUE(near(pixelAt(img, 38, 32), kGreen));  // green; blue is culled
  EXPECT_TRUE(near(pixelAt(img, 48, 32), Color32{0, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(img, 48, 56), kGreen));
  EXPECT_TRUE(near(pixelAt(img, 8, 8), Color32{0, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(img, 56, 8), Color32{0, 0, 0, 255}));
  // Three visible sprites of three textures: three batches.
  EXPECT_EQ(RenderStats::get().total.batches, 3);
}

TEST_F(SceneRenderTest, ACameraDrawsIntoARenderTextureThatAnotherShows) {
  RenderTexture* rt = RenderTexture::Create(16, 16);
  Camera* offscreen = camera({0, 0, 1, 1}, 5, {100, 100});  // sees only its own sprite, draws first anyway
  offscreen->setTargetTexture(rt);
  sprite(solid(8, 8, {1, 0, 0, 1}), {100.5f, 100.5f});
  camera({0, 0, 0, 1}, 0);
  sprite(rt, {0, 0});  // 16 pixels at 8 per unit: a 2 x 2 unit square in the middle of the screen
  sprite(RenderTexture::Create(8, 8), {-3, -3});  // no camera draws into it: transparent

  frames(1);
  ImageData img = renderer().captureScreen();
  expectGolden(img, "scene_render_texture");
  EXPECT_TRUE(near(pixelAt(img, 33, 33), kRed, 4));   // the red sprite seen by the offscreen camera
  EXPECT_TRUE(near(pixelAt(img, 25, 25), kBlue, 4));  // its background
  EXPECT_TRUE(near(pixelAt(img, 4, 4), Color32{0, 0, 0, 255}));
  EXPECT_TRUE(near(pixelAt(img, 8, 8), Color32{0, 0, 0, 255}));
  EXPECT_FLOAT_EQ(offscreen->pixelRect().width, 16);  // the target's size, not the screen's

  // Drawn again on demand, between frames: a disabled camera draws only when asked.
  offscreen->setEnabled(false);
  offscreen->setBackgroundColor({0, 1, 0, 1});
  offscreen->Render();
  frames(1);
  EXPECT_TRUE(near(pixelAt(renderer().captureScreen(), 25, 25), kGreen, 4));
}

TEST_F(SceneRenderTest, AnUnchangedTextureIsUploadedOnceAndAChangedOneAgain) {
  camera({0, 0, 0, 1});
  Texture2D* tex = solid(16, 16, {1, 0, 0, 1});
  sprite(tex, {0, 0});
  frames(1);
  int64_t first = RenderStats::get().total.uploadedBytes;
  frames(3);
  int64_t sprites = RenderStats::get().total.uploadedBytes - first;
  EXPECT_LT(sprites, 3 * 16 * 16 * 4);  // only the sprite quads' vertices, never the texture again
  tex->SetPixel(8, 8, {0, 1, 0, 1});
  tex->Apply();
  frames(1);
  EXPECT_TRUE(near(pixelAt(renderer().captureScreen(), 32, 32), kGreen));
}

TEST_F(SceneRenderTest, ReadPixelsCopiesTheFrameIntoATexture) {
  Camera* cam = camera({0, 1, 0, 1});
  cam->setRect({0, 0, 0.5f, 1});
  frames(1);
  Texture2D capture(8, 4);
  ASSERT_TRUE(capture.ReadPixels({28, 10, 8, 4}, 0, 0));  // half green, half black
  capture.Apply();
  EXPECT_EQ(capture.GetPixel(3, 0).g, 1.f);
  EXPECT_EQ(capture.GetPixel(4, 3).g, 0.f);
  Texture2D offset(4, 4);
  ASSERT_TRUE(offset.ReadPixels({-2, 0, 4, 4}, 1, 1));  // starts left of the screen: that part is cut
  EXPECT_EQ(offset.GetPixel(3, 1).g, 1.f);
  EXPECT_EQ(offset.GetPixel(1, 1).a, 0.f);             // left untouched
  EXPECT_TRUE(offset.ReadPixels({0, 0, 0, 0}, 0, 0));  // a zero-size rect reads nothing
}

TEST_F(SceneRenderTest, ReadPixelsIntoATextureWithoutAlphaKeepsItOpaque) {
  camera({0, 1, 0, 0});  // a background of alpha 0
  frames(1);
  Texture2D capture(4, 4, TextureFormat::RGB24, false);
  ASSERT_TRUE(capture.ReadPixels({10, 10, 2, 2}, 1, 1));
  EXPECT_EQ(capture.GetPixels32()[5], (Color32{0, 255, 0, 255}));
  EXPECT_EQ(capture.GetPixels32()[0], (Color32{0, 0, 0, 255})) << "outside the copy: opaque black";
}

// Render textures keep their colour in their format, and anti-aliased ones resolve into the texture.
TEST_F(SceneRenderTest, RenderTexturesDrawInTheirFormatAndResolveAntiAliasing) {
  struct Case {
    RenderTextureFormat format;
    Color32 seen;  // the background (0.5, 0.25, 0.75) as the texture keeps it
    int tolerance;
  };
  const Case cases[] = {
      {RenderTextureFormat::Default, {128, 64, 191, 255}, 2},
      {RenderTextureFormat::RGB565, {132, 65, 189, 255}, 9},
      {RenderTextureFormat::R8, {128, 0, 0, 255}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    RenderTexture* rt = RenderTexture::Create(8, 8, 0, c.format);
    Camera* cam = camera({0.5f, 0.25f, 0.75f, 1}, -1, {50, 50});
    cam->setTargetTexture(rt);
    frames(1);
    RenderTexture::setActive(rt);
    Texture2D back(8, 8);
    ASSERT_TRUE(back.ReadPixels({0, 0, 8, 8}, 0, 0));
    RenderTexture::setActive(nullptr);
    EXPECT_TRUE(near(back.GetPixels32()[27], c.seen, c.tolerance))
        << int(back.GetPixels32()[27].r) << " " << int(back.GetPixels32()[27].g) << " "
        << int(back.GetPixels32()[27].b);
    Object::DestroyImmediate(cam->gameObject());
  }

  // A white square turned 30 degrees on black: drawn without anti-aliasing every pixel is white or black;
  // with 4 samples its edges get the shades between.
  auto shades = [&](int samples) {
    RenderTexture* rt = RenderTexture::GetTemporary(32, 32, 24, RenderTextureFormat::Default, samples);
    Camera* cam = camera({0, 0, 0, 1}, -1, {200, 200});
    cam->setTargetTexture(rt);
    SpriteRenderer* square = sprite(solid(16, 16, {1, 1, 1, 1}), {200, 200});
    square->transform()->setLocalEulerAngles({0, 0, 30});
    frames(1);
    RenderTexture::setActive(rt);
    Texture2D back(32, 32);
    back.ReadPixels({0, 0, 32, 32}, 0, 0);
    RenderTexture::setActive(nullptr);
    int between = 0, white = 0;
    for (Color32 p : back.GetPixels32()) {
      between += p.r > 20 && p.r < 235;
      white += p.r >= 235;
    }
    Object::DestroyImmediate(cam->gameObject());
    Object::DestroyImmediate(square->gameObject());
    RenderTexture::ReleaseTemporary(rt);
    EXPECT_GT(white, 40);
    return between;
  };
  EXPECT_EQ(shades(1), 0);
  EXPECT_GT(shades(4), 10);
  EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(SceneRenderTest, AHalfFloatRenderTextureWithMipmapsShowsWhatItsCameraDrew) {
  RenderTexture* rt = RenderTexture::Create(64, 64, 0, RenderTextureFormat::ARGBHalf);
  rt->setUseMipMap(true);
  rt->filterMode = FilterMode::Trilinear;
  camera({0.5f, 0.25f, 0.75f, 1}, -1, {50, 50})->setTargetTexture(rt);
  camera({0, 0, 0, 1});
  sprite(rt, {0, 0})->transform()->setLocalScale({0.25f, 0.25f, 1});  // 16 pixels: sampled from a mipmap
  frames(1);
  EXPECT_TRUE(near(pixelAt(renderer().captureScreen(), 32, 32), Color32{128, 64, 191, 255}, 3));
  EXPECT_TRUE(errors().empty()) << errors().front();
}

// The render step comes after the pre-render hook (layout and mesh rebuild) and before the end of the
// frame, so a capture at the end of the frame sees what that frame's hook changed.
TEST_F(SceneRenderTest, EndOfFrameReadsWhatThisFramesPreRenderHookChanged) {
  Camera* cam = camera({1, 0, 0, 1});
  int frame = 0;
  int hook = Player::addHook(FramePhase::UILayout, [&] {
    if (++frame == 2) cam->setBackgroundColor({0, 1, 0, 1});
  });
  Texture2D capture(1, 1);
  bool captured = false;
  RoutineScheduler::start(nullptr, [](Texture2D& t, bool& done) -> Routine {
    co_await Wait::nextFrame();  // resumes in frame 1
    co_await Wait::nextFrame();  // frame 2
    co_await Wait::endOfFrame();
    done = t.ReadPixels({5, 5, 1, 1}, 0, 0);
  }(capture, captured));
  frames(2);
  Player::removeHook(hook);
  ASSERT_TRUE(captured);
  EXPECT_EQ(capture.GetPixel(0, 0), (Color{0, 1, 0, 1}));
}

TEST_F(SceneRenderTest, APerspectiveCameraShowsFartherSpritesSmaller) {
  Camera* cam = camera({0, 0, 0, 1});
  cam->setOrthographic(false);
  cam->setFieldOfView(90);  // at distance 10 the view is 20 units high: 3.2 pixels a unit
  SpriteRenderer* near10 = sprite(solid(40, 40, {1, 0, 0, 1}), {-4, 0});  // 5 units wide at z = 0
  SpriteRenderer* far30 = sprite(solid(40, 40, {0, 1, 0, 1}), {8, 0});    // the same at z = 20
  near10->transform()->setPosition({-4, 0, 0});
  far30->transform()->setPosition({8, 0, 20});
  frames(1);
  ImageData img = renderer().captureScreen();
  expectGolden(img, "scene_frustum");
  auto width = [&](Color32 c) {
    int n = 0;
    for (int x = 0; x < kWidth; ++x) n += near(pixelAt(img, x, 32), c) ? 1 : 0;
    return n;
  };
  EXPECT_NEAR(width(kRed), 16, 1);   // 5 units at distance 10
  EXPECT_NEAR(width(kGreen), 5, 1);  // 5 units at distance 30: a third
}

// A camera's canvases and sprites share one order: sorting layer value, then order inside it. The
// overlay canvas goes over everything.
TEST_F(SceneRenderTest, CameraCanvasesInterleaveWithSpritesAndTheOverlayComesLast) {
  Camera* cam = camera({0, 0, 0, 1});
  sprite(solid(32, 32, {1, 0, 0, 1}), {0, 0}, 0);              // red, Default 0: at the bottom
  sprite(solid(16, 16, {0, 0, 1, 1}), {0, 0}, -5, "uiLayer");  // blue, uiLayer: over the canvas
  DrawList canvas, overlay;
  canvas.transform = cam->projectionMatrix() * cam->worldToCameraMatrix();  // world units
  addQuad(canvas, {-3, -3, 6, 6}, Color32{0, 255, 0, 255});                 // green, Default 5
  addCommand(canvas, 1);
  overlay.transform = screenOrtho();
  addQuad(overlay, {0, 0, 8, 8}, Color32{255, 255, 255, 255});
  addCommand(overlay, 1);
  DrawList culled;
  culled.transform = screenOrtho();
  addQuad(culled, {0, 0, 64, 64}, Color32{255, 0, 255, 255});
  addCommand(culled, 1);
  cam->setCullingMask(~(1 << 5));
  RenderSystem::setUiLayerSource([&](std::vector<UiLayer>& out) {
    out.push_back({nullptr, 0, -100, &overlay});
    out.push_back({cam, 0, 5, &canvas});
    out.push_back({cam, 0, 9, &culled, 5});  // on a layer the camera does not see
  });
  frames(1);
  ImageData img = renderer().captureScreen();
  expectGolden(img, "scene_canvas_order");
  EXPECT_TRUE(near(pixelAt(img, 32, 32), kBlue));                      // uiLayer sprite on top
  EXPECT_TRUE(near(pixelAt(img, 20, 32), kGreen));                     // canvas over the red sprite
  EXPECT_TRUE(near(pixelAt(img, 4, 4), Color32{255, 255, 255, 255}));  // overlay over all
}

TEST_F(SceneRenderTest, CamerasAndSpriteRenderersReadTheirDrawingFieldsFromPrefabs) {
  auto prefab = Prefab::FromText(R"({"name": "View", "components": [
      {"type": "Camera", "fields": {"clearFlags": "Depth", "depth": 3, "orthographic": true}},
      {"type": "SpriteRenderer", "fields": {"sortingLayerName": "uiLayer", "sortingOrder": 7, "enabled": false}}]})",
                                 "view.prefab");
  ASSERT_TRUE(prefab);
  GameObject* go = Instantiate(*prefab);
  auto* cam = go->GetComponent<Camera>();
  auto* r = go->GetComponent<SpriteRenderer>();
  ASSERT_TRUE(cam && r);
  EXPECT_EQ(cam->clearFlags(), CameraClearFlags::Depth);
  EXPECT_EQ(cam->depth(), 3);
  EXPECT_EQ(r->sortingLayerName(), "uiLayer");
  EXPECT_EQ(r->sortingOrder(), 7);
  EXPECT_FALSE(r->enabled());
}

}  // namespace
}  // namespace korva::test
