/*
 * These tests check how a camera and the rect utilities turn world points into screen pixels and
 * back, for an overlay (no camera), an orthographic and a perspective view. The fixture resets the
 * static screen, and its helpers build a camera and a canvas for a chosen view. Table rows then
 * run through those helpers and compare against values worked out by hand for the 1080 x 1920
 * screen. Most of the expected numbers depend on the camera's size of 5, its 90 degree field of
 * view and that resolution, so changing one means recomputing the rows.
 */
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/core/Screen.h"
#include "tests/engine/core/EngineFixture.h"

namespace korva::test {
namespace {

void expectVec2(Vector2 actual, Vector2 expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
}

void expectVec3(Vector3 actual, Vector3 expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// The default screen is a 1080 x 1920 portrait phone: aspect 0.5625. A camera at z = -10 looking along
// +z sees, at z = 0, 10 x 5.625 world units (orthographic size 5) or 20 x 11.25 (perspective, 90 degrees).
class CameraTest : public EngineTest {
 protected:
  // The screen is static state that outlives a test, so it is put back to its defaults before and
  // after each one. Without this the 1920 x 1080 set in the first test could change the aspect
  // that later tests count on.
  CameraTest() { Screen::s = Screen::State{}; }
  ~CameraTest() override { Screen::s = Screen::State{}; }

  enum class View { Overlay, Orthographic, Perspective };
  // An overlay has no camera, so the result is null and goes straight to RectTransformUtility as
  // such. Callers that use the camera itself must pass one of the other two views. Size and field
  // of view are both set whatever the view; the orthographic flag decides which of them counts.
  Camera* makeCamera(View view, Vector3 pos = {0, 0, -10}, Vector3 euler = {}) {
    if (view == View::Overlay) return nullptr;
    GameObject* go = GameObject::Create("camera");
    go->transform()->setPosition(pos);
    go->transform()->setEulerAngles(euler);
    auto* cam = go->AddComponent<Camera>();
    cam->setOrthographic(view == View::Orthographic);
    cam->setOrthographicSize(5);
    cam->setFieldOfView(90);
    return cam;
  }
  // A canvas that fills the view: at the screen's pixels for an overlay, else at z = 0 scaled to the
  // camera's view there. Either way a canvas-local point is the screen point minus the screen centre.
  RectTransform* makeCanvas(View view) {
    auto* canvas =
        objectCast<RectTransform>(GameObject::Create("canvas", GameObject::TransformKind::Rect)->transform());
    canvas->setSizeDelta({1080, 1920});
    if (view == View::Overlay) {
      canvas->setAnchoredPosition({540, 960});
    } else {
      // The perspective height comes from the distance: 2 * 10 * tan(45 degrees) = 20. The scale
      // 10 / 1920 makes the 1080 wide canvas 5.625 units wide, which is the orthographic view's
      // width at this aspect.
      float worldHeight = view == View::Orthographic ? 10.f : 20.f;
      canvas->setLocalScale(Vector3{1, 1, 1} * (worldHeight / 1920));
    }
    return canvas;
  }
};

TEST_F(CameraTest, RegisteredAndDefaults) {
  EXPECT_EQ(ComponentRegistry::find("Camera"), Camera::staticType());
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
  Camera* cam = makeCamera(View::Perspective);
  EXPECT_FLOAT_EQ(cam->aspect(), 0.5625f);
  EXPECT_EQ(cam->pixelWidth(), 1080);
  Screen::SetResolution(1920, 1080);
  EXPECT_FLOAT_EQ(cam->aspect(), 16.f / 9);
  // A set aspect overrides the one derived from the screen until ResetAspect gives it back.
  cam->setAspect(2);
  EXPECT_FLOAT_EQ(cam->aspect(), 2);
  cam->ResetAspect();
  // Pixels become fractions of the 1920 x 1080 screen: 480 / 1920 = 0.25 and 960 / 1920 = 0.5. The
  // aspect then follows the viewport's own pixels, not the whole screen.
  cam->setPixelRect({480, 0, 960, 1080});
  EXPECT_EQ(cam->rect(), Rect(0.25f, 0, 0.5f, 1));
  EXPECT_FLOAT_EQ(cam->aspect(), 960.f / 1080);
}

// The z of a screen point is the distance from the camera along its view direction. In "persp
// deeper" the depth is 20, so the view is 40 x 22.5 units; x = 2.8125 is a quarter of the half
// width 11.25, which gives 540 + 0.25 * 540 = 675. In "persp turned" the camera looks along +x and
// its right is -z, so z = -2.8125 lands right of the centre, at 810.
TEST_F(CameraTest, WorldAndScreenPoints) {
  struct Case {
    const char* what;
    View view;
    Vector3 camPos, camEuler;
    Rect viewport;
    Vector3 world, screen;
  } cases[] = {
      {"ortho centre", View::Orthographic, {0, 0, -10}, {}, {0, 0, 1, 1}, {0, 0, 0}, {540, 960, 10}},
      {"ortho corner", View::Orthographic, {0, 0, -10}, {}, {0, 0, 1, 1}, {2.8125f, 5, 0}, {1080, 1920, 10}},
      {"ortho deeper",
       View::Orthographic,
       {0, 0, -10},
       {},
       {0, 0, 1, 1},
       {-1.40625f, -2.5f, 3},
       {270, 480, 13}},
      {"ortho viewport",
       View::Orthographic,
       {0, 0, -10},
       {},
       {0.5f, 0, 0.5f, 0.5f},
       {0, 0, 0},
       {810, 480, 10}},
      {"persp corner", View::Perspective, {0, 0, -10}, {}, {0, 0, 1, 1}, {5.625f, 10, 0}, {1080, 1920, 10}},
      {"persp deeper", View::Perspective, {0, 0, -10}, {}, {0, 0, 1, 1}, {2.8125f, 5, 10}, {675, 1200, 20}},
      {"persp turned",
       View::Perspective,
       {0, 0, 0},
       {0, 90, 0},
       {0, 0, 1, 1},
       {10, 5, -2.8125f},
       {810, 1440, 10}},
      {"ortho moved", View::Orthographic, {3, 4, 0}, {}, {0, 0, 1, 1}, {3, 4, 50}, {540, 960, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Camera* cam = makeCamera(c.view, c.camPos, c.camEuler);
    cam->setRect(c.viewport);
    expectVec3(cam->WorldToScreenPoint(c.world), c.screen, 1e-2f);
    // Each row is also run backwards. The tolerance differs because the units do: at 192 pixels
    // per world unit, a hundredth of a pixel is about 0.00005 units.
    expectVec3(cam->ScreenToWorldPoint(c.screen), c.world, 1e-4f);
    GameObject::DestroyImmediate(cam->gameObject());
  }
}

// Rays start 0.3 units in front of the camera, hence z = -9.7, and not at the camera itself. In
// perspective the corner's origin is (0.3 * 0.5625, 0.3) and the direction spreads outwards; in
// orthographic view the origin carries the whole offset and the direction stays straight ahead.
TEST_F(CameraTest, ScreenPointToRay) {
  struct Case {
    View view;
    Vector3 screen, origin, direction;
  } cases[] = {
      {View::Perspective, {540, 960, 0}, {0, 0, -9.7f}, {0, 0, 1}},
      {View::Perspective, {1080, 1920, 0}, {0.16875f, 0.3f, -9.7f}, Vector3{0.5625f, 1, 1}.normalized()},
      {View::Orthographic, {1080, 1920, 0}, {2.8125f, 5, -9.7f}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    Ray ray = makeCamera(c.view)->ScreenPointToRay(c.screen);
    expectVec3(ray.origin, c.origin, 1e-4f);
    expectVec3(ray.direction, c.direction, 1e-4f);
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledMainCameraElseTheFirstCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = makeCamera(View::Perspective);
  Camera* tagged = makeCamera(View::Perspective);
  EXPECT_EQ(Camera::main(), first);
  tagged->gameObject()->setTag("MainCamera");
  EXPECT_EQ(Camera::main(), tagged);
  tagged->setEnabled(false);
  EXPECT_EQ(Camera::main(), first);
  // A disabled camera leaves the list as well, so just the first one is counted.
  EXPECT_EQ(Camera::allCameras().size(), 1u);
  first->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // The tagged camera is enabled again before it is destroyed, so that it would be the main one if
  // it still existed. The other camera's object is inactive, so the answer must be null and not a
  // pointer to the destroyed camera.
  tagged->setEnabled(true);
  GameObject::DestroyImmediate(tagged->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ScreenPointsInARectForEachCanvasKind) {
  // A 200 x 100 button whose centre is at screen (640, 1160) in all three set-ups.
  struct Point {
    Vector2 screen, local;
    bool inside;
  } points[] = {
      {{640, 1160}, {0, 0}, true},    {{700, 1200}, {60, 40}, true},  {{545, 1115}, {-95, -45}, true},
      {{760, 1160}, {120, 0}, false}, {{640, 1100}, {0, -60}, false},
  };
  for (View view : {View::Overlay, View::Orthographic, View::Perspective}) {
    SCOPED_TRACE(static_cast<int>(view));
    Camera* cam = makeCamera(view);
    RectTransform* canvas = makeCanvas(view);
    auto* button =
        objectCast<RectTransform>(GameObject::Create("button", GameObject::TransformKind::Rect)->transform());
    button->SetParent(canvas, false);
    button->setSizeDelta({200, 100});
    // The offset is in canvas units from the canvas centre, so the button's centre is at 540 + 100
    // = 640 and 960 + 200 = 1160 on the screen.
    button->setAnchoredPosition({100, 200});
    for (const Point& p : points) {
      SCOPED_TRACE(::testing::Message() << "screen " << p.screen.x << ", " << p.screen.y);
      Vector2 local;
      // The conversion works on the rect's whole plane, so it succeeds for points outside the
      // button too. Screen (760, 1160) gives local (120, 0), which is past the half width of 100,
      // and the containment check below is what rejects it.
      EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(button, p.screen, cam, local));
      expectVec2(local, p.local, 1e-2f);
      EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(button, p.screen, cam), p.inside);
      EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(canvas, p.screen, cam, local));
      expectVec2(local, p.screen - Vector2{540, 960}, 1e-2f);
    }
    expectVec2(RectTransformUtility::WorldToScreenPoint(cam, button->position()), {640, 1160}, 1e-2f);
  }
}

TEST_F(CameraTest, ScreenPointsOnTurnedOrUnreachableRects) {
  auto* rect =
      objectCast<RectTransform>(GameObject::Create("r", GameObject::TransformKind::Rect)->transform());
  struct Case {
    const char* what;
    View view;
    Vector3 position, euler;
    Vector2 screen;
    bool hit;
    Vector2 local;
  } cases[] = {
      // Overlay, turned 60 degrees about y: a screen offset of 100 is 200 along the rect's x.
      {"turned", View::Overlay, {500, 500, 0}, {0, 60, 0}, {600, 700}, true, {200, 200}},
      {"edge-on", View::Overlay, {500, 500, 0}, {0, 90, 0}, {600, 700}, false, {0, 0}},
      {"overlay behind", View::Overlay, {500, 500, -300}, {}, {600, 700}, true, {100, 200}},
      {"behind the camera", View::Perspective, {0, 0, -20}, {}, {540, 960}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Camera* cam = makeCamera(c.view);
    rect->setPosition(c.position);
    rect->setEulerAngles(c.euler);
    // Starting from -1 shows that a miss writes zero to the result instead of leaving it alone.
    // The overlay row at z = -300 still hits, while a rect at z = -20 is behind the camera at z =
    // -10 and misses.
    Vector2 local{-1, -1};
    EXPECT_EQ(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, c.screen, cam, local), c.hit);
    expectVec2(local, c.local, 1e-2f);
  }
  // With no camera x and y pass through unchanged and z is dropped, so the comparison can be
  // exact.
  expectVec2(RectTransformUtility::WorldToScreenPoint(nullptr, {3, 4, 5}), {3, 4}, 0);
  Vector2 local;
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, {1, 1}, nullptr, local));
}

}  // namespace
}  // namespace korva::test
