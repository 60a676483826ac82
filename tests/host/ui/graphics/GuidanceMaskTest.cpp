// The guidance mask on the real frame loop and event system: the hole's centre and radii in canvas units
// on overlay, camera and world canvases, the shrink frame by frame, what a refresh needs, the raycast
// filter that lets presses through the hole, the step companion's pointer animations, and the
// components' prefab fields.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/core/Camera.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFixture.h"
#include "host/boot/HostTypes.h"
#include "host/ui/graphics/CSetUIOrder.h"
#include "host/ui/graphics/CircleGuidanceMask.h"
#include "host/ui/graphics/EventPenetrate.h"
#include "host/ui/graphics/NoviceGuideEditorUtils.h"
#include "tests/host/ui/graphics/ErrorOf.h"

namespace korva::host {
namespace {

using test::errorOf;

// A screen with a canvas named "Canvas", a button-like target and a full-screen mask image over it.
class GuidanceMaskTest : public test::EngineTest {
 protected:
  // The mask is made after the target as a later child of the same canvas, so it lies over it.
  // Zero size with anchors at opposite corners stretches it to the canvas's rect, and it keeps
  // filling the canvas when a test changes the canvas's size afterwards. The first refresh is left
  // to the test.
  void build(int width, int height, Rect targetRect) {
    canvas = test::makeCanvas(width, height);
    target = test::makeChild<Image>(canvas, targetRect, "Target");
    maskImage = test::makeChild<Image>(canvas, {0, 0, 0, 0}, "Mask");
    auto* rt = maskImage->rectTransform();
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 1});
    material = Material::Create("UI/Default");
    maskImage->setMaterial(material);
    mask = maskImage->gameObject()->AddComponent<CircleGuidanceMask>();
    mask->target = target->rectTransform();
  }
  // Both readers look at the material handed to the mask image, so they show what the component
  // wrote for the shader without drawing anything.
  Vector4 centre() const { return material->GetVector("_Center"); }
  float slider() const { return material->GetFloat("_Slider"); }

  // The fixture does not delete these objects. build() sets all five, so a test reads them after
  // it, and a second build() points them at the new scene.
  Canvas* canvas = nullptr;
  Image* target = nullptr;
  Image* maskImage = nullptr;
  Material* material = nullptr;
  CircleGuidanceMask* mask = nullptr;
};

TEST_F(GuidanceMaskTest, TheHoleStartsOverTheWholeScreenAndShrinksOntoTheTarget) {
  build(1920, 1080, {0, 0, 100, 100});
  frames(1, 0.02);
  EXPECT_EQ(slider(), 0) << "nothing is written before the first refresh";
  mask->RefreshMask();
  EXPECT_NEAR(mask->radius(), 70.7107f, 1e-3) << "half the 100x100 target's diagonal";
  EXPECT_EQ(centre(), (Vector4{0, 0, 0, 0}));
  // With the target in the middle, the four corners are equally far away: hypot(960, 540) =
  // 1101.4536.
  EXPECT_NEAR(slider(), 1101.4536f, 1e-3) << "half the screen's diagonal: no dimming in the first frame";
  // The smoothing from 1101.4536 to 70.7107 over 0.5 s at 0.02 s a frame, worked out by hand with the
  // critically damped spring (omega = 2 / 0.5, decay 1 / (1 + x + 0.48 x^2 + 0.235 x^3), x = omega dt).
  struct Frame {
    int frame;
    float slider;
  };
  // Frame 1 by hand, from rest: the distance is 1101.4536 - 70.7107 = 1030.7429, x = 4 x 0.02 =
  // 0.08 and the decay 1 / 1.08319 = 0.92320. The spring gives 70.7107 + (1030.7429 + 0.08 x
  // 1030.7429) x 0.92320 = 1098.416. Later frames also carry the speed over.
  const Frame expected[] = {{1, 1098.4158f}, {2, 1089.7647f}, {10, 905.0969f}, {25, 490.1144f},
                            {50, 165.5180f}, {100, 73.8500f}, {150, 70.7941f}};
  int at = 0;
  for (const Frame& f : expected) {
    // The table counts frames from the refresh, so each turn plays just the gap: from frame 2 to
    // frame 10 it runs 8.
    frames(f.frame - at, 0.02);
    at = f.frame;
    EXPECT_NEAR(slider(), f.slider, 0.02f) << "frame " << f.frame;
  }
  // Together with the 150 frames above this makes 9 s against a smoothing time of 0.5 s, long
  // enough for the radius to come to rest.
  frames(300, 0.02);
  EXPECT_NEAR(slider(), 70.7107f, 1e-3);
  // The shrink runs between two positive radii, so -1 cannot come from it. A step that still wrote
  // would replace the value in the next frames.
  material->SetFloat("_Slider", -1);
  frames(5, 0.02);
  EXPECT_EQ(slider(), -1) << "settled: the step writes nothing more";

  // Another target moves the centre at once; the hole opens to cover the screen again from there.
  target->rectTransform()->setAnchoredPosition({500, -300});
  mask->RefreshMask();
  EXPECT_EQ(centre(), (Vector4{500, -300, 0, 0}));
  // The farthest corner is now the top-left one at (-960, 540): 500 + 960 = 1460 across and 300 +
  // 540 = 840 up, about 1684.4 in all.
  EXPECT_NEAR(slider(), std::hypot(1460.f, 840.f), 1e-2) << "the corner farthest from the new centre";
}

// The centre and radii are in the root canvas's own units on every kind of canvas: the target sits at
// (30, 20) with a size of 50x50 units in each.
TEST_F(GuidanceMaskTest, CentreAndRadiiAreInCanvasUnitsOnOverlayCameraAndWorldCanvases) {
  struct Case {
    const char* name;
    // Runs after build() and turns its 400x200 overlay canvas into the case's kind.
    std::function<void(Canvas*)> setUp;
    // Half the canvas's size plus the target's offset on each axis, for the first case 100 + 30 =
    // 130 and 50 + 20 = 70. The target sits right of and above the middle, so this is the
    // bottom-left corner.
    float farthestCorner;  // from the target's centre
  };
  auto camera = [](Vector3 at, Vector3 euler, bool orthographic) {
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->setPosition(at);
    cam->transform()->setEulerAngles(euler);
    cam->setOrthographic(orthographic);
    return cam;
  };
  const Case cases[] = {
      {"overlay, scaled to 200x100 units",
       [](Canvas* c) {
         // The 400x200 screen is twice the reference size both ways, so one canvas unit covers two
         // pixels. Radii measured in pixels would come out doubled here.
         auto* scaler = c->gameObject()->AddComponent<CanvasScaler>();
         scaler->setUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
         scaler->setReferenceResolution({200, 100});
       },
       std::hypot(130.f, 70.f)},
      {"camera canvas, perspective camera turned and moved",
       [&](Canvas* c) {
         // The canvas is placed in front of the moved and turned camera, so the target's world
         // position is no longer (30, 20), while the canvas still measures 400x200 units.
         c->setRenderMode(RenderMode::ScreenSpaceCamera);
         c->setWorldCamera(camera({7, -3, 2}, {0, 20, 0}, false));
         c->setPlaneDistance(50);
       },
       std::hypot(230.f, 120.f)},
      {"world canvas of 300x150 units, turned, seen in perspective",
       [&](Canvas* c) {
         c->setRenderMode(RenderMode::WorldSpace);
         // This canvas is given no world camera; the tag makes the one created here the main
         // camera.
         camera({0, 0, -400}, {0, 0, 0}, false)->gameObject()->setTag("MainCamera");
         auto* rt = static_cast<RectTransform*>(c->transform());
         // The size is set by hand, so the expected radius comes from 300x150 and not from the
         // screen. The position and turn below pull world coordinates away from canvas units.
         rt->setSizeDelta({300, 150});
         rt->setPosition({40, 10, 0});
         rt->setEulerAngles({0, 25, 10});
       },
       std::hypot(180.f, 95.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mask finds its canvas by the name "Canvas", which each case uses again, so the engine is
    // reset before build() makes the next scene.
    resetEngine();
    build(400, 200, {30, 20, 50, 50});
    c.setUp(canvas);
    frames(1);  // the canvas places its rect
    mask->RefreshMask();
    EXPECT_NEAR(centre().x, 30, 0.01);
    EXPECT_NEAR(centre().y, 20, 0.01);
    EXPECT_NEAR(mask->radius(), std::hypot(25.f, 25.f), 0.01);
    EXPECT_NEAR(slider(), c.farthestCorner, 0.02);
  }
}

TEST_F(GuidanceMaskTest, ARefreshStopsAtWhatIsMissingAndKeepsWhatItWrote) {
  build(200, 100, {0, 0, 20, 20});
  mask->RefreshMask();
  // The centre is (0, 0) here. The loop moves the target to (40, 10) before it breaks something,
  // so a centre written by a failing refresh would differ from this one.
  const Vector4 written = centre();
  struct Case {
    const char* name;
    // The cases share one scene, so mendIt has to undo breakIt in full; otherwise the next case
    // would meet two things missing and might report the wrong one.
    std::function<void()> breakIt, mendIt;
    const char* error;
  };
  const Case cases[] = {
      {"no target", [&] { mask->target = nullptr; }, [&] { mask->target = target->rectTransform(); },
       "Failed to refresh guidance mask 'Mask': its target is not set"},
      {"no material", [&] { maskImage->setMaterial(nullptr); }, [&] { maskImage->setMaterial(material); },
       "Failed to refresh guidance mask 'Mask': its image has no material (it needs one whose shader reads "
       "_Center and _Slider)"},
      {"no canvas named Canvas", [&] { canvas->gameObject()->setName("Root"); },
       [&] { canvas->gameObject()->setName("Canvas"); },
       "Failed to refresh guidance mask 'Mask': no active object is named 'Canvas'"},
      {"an object named Canvas without a canvas",
       [&] { GameObject::Create("Canvas"), canvas->gameObject()->setName("Root"); },
       [&] {
         // The real canvas is still called "Root" at this point, so the name finds the plain
         // object. Renaming first would leave two objects called "Canvas", and the wrong one could
         // be destroyed.
         Object::DestroyImmediate(GameObject::Find("Canvas"));
         canvas->gameObject()->setName("Canvas");
       },
       "Failed to refresh guidance mask 'Mask': the object 'Canvas' has no canvas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target->rectTransform()->setAnchoredPosition({40, 10});
    c.breakIt();
    EXPECT_EQ(errorOf([&] { mask->RefreshMask(); }), c.error);
    EXPECT_EQ(centre(), written) << "what an earlier refresh wrote stays";
    c.mendIt();
    target->rectTransform()->setAnchoredPosition({0, 0});
  }
  // This removes the image component alone; the object and its mask stay. It comes last because
  // nothing puts the image back.
  Object::DestroyImmediate(maskImage);
  EXPECT_EQ(errorOf([&] { mask->RefreshMask(); }),
            "Failed to refresh guidance mask 'Mask': its object has no image");
}

// Presses inside the target's rect pass through the mask to the button below; all others are caught,
// on an overlay canvas and through a camera.
TEST_F(GuidanceMaskTest, PressesInsideTheTargetReachTheButtonAndAllOthersAreCaught) {
  for (bool throughCamera : {false, true}) {
    SCOPED_TRACE(throughCamera ? "camera canvas" : "overlay canvas");
    resetEngine();
    build(200, 100, {20, 10, 40, 20});  // x 100..140, y 50..70 on the screen
    if (throughCamera) {
      auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
      cam->transform()->setPosition({0, 0, -10});
      canvas->setRenderMode(RenderMode::ScreenSpaceCamera);
      canvas->setWorldCamera(cam);
    }
    int clicks = 0;
    // The button gets its presses through the target's image, which lies under the mask.
    target->gameObject()->AddComponent<Button>()->onClick().AddListener([&] { ++clicks; });
    auto* filter = maskImage->gameObject()->AddComponent<EventPenetrate>();
    filter->target = target;
    // The canvas places its rects during a frame, so the raycasts below need one first.
    frames(1);
    // The hits come front to back, so the first one names the object that a press at this point
    // would reach.
    auto top = [](Vector2 p) {
      auto hits = EventSystem::RaycastAll(p);
      return hits.empty() ? std::string("nothing") : hits.front().gameObject->name();
    };
    struct Point {
      Vector2 at;
      const char* hit;
    };
    // Most points lie half a pixel to either side of an edge, such as 139.5 and 140.5 around the
    // right edge at 140, so a hole one pixel too wide or too narrow fails.
    const Point points[] = {{{120, 60}, "Target"}, {{100.5f, 50.5f}, "Target"}, {{139.5f, 69.5f}, "Target"},
                            {{99.5f, 60}, "Mask"}, {{140.5f, 60}, "Mask"},      {{120, 70.5f}, "Mask"},
                            {{10, 10}, "Mask"}};
    for (const Point& p : points) EXPECT_EQ(top(p.at), p.hit) << p.at.x << ", " << p.at.y;
    // Press and release each get a frame of their own, because a click needs the event system to
    // see both.
    Input::simulateTouch(1, {120, 60}, TouchPhase::Began);
    frames(1);
    Input::simulateTouch(1, {120, 60}, TouchPhase::Ended);
    frames(1);
    // One pixel right of the edge at 140 the mask takes the press, so the button's listener does
    // not run and the count stays at 1.
    Input::simulateTouch(1, {141, 60}, TouchPhase::Began);
    frames(1);
    Input::simulateTouch(1, {141, 60}, TouchPhase::Ended);
    frames(1);
    EXPECT_EQ(clicks, 1) << "the press inside clicks, the one a pixel outside does not";
    filter->target = nullptr;
    EXPECT_EQ(top({120, 60}), "Mask") << "without a target the mask catches every press";
  }
}

TEST_F(GuidanceMaskTest, TheStepCompanionShowsAPointerAndMovesItBackAndForth) {
  std::vector<std::string> lines;
  // The listener refers to the local list, so it has to be unsubscribed before the test returns.
  // An ASSERT_ added in between could return early and skip that; the EXPECT_ checks used here go
  // on.
  int listener =
      Log::subscribe([&](const std::string& m, const std::string&, LogType) { lines.push_back(m); });
  build(200, 100, {0, 0, 20, 20});
  // The companion goes on the mask's own object, where its mask refresh finds the
  // CircleGuidanceMask near the end of the test.
  GameObject* step = maskImage->gameObject();
  auto* guide = step->AddComponent<NoviceGuideEditorUtils>();
  GameObject* root = GameObject::Create("Pointers");
  GameObject* finger = GameObject::Create("Finger");
  GameObject* arrow = GameObject::Create("Arrow");
  finger->transform()->SetParent(root->transform());
  // The order of the children matters: the arrow is the second child, which id 2 shows below.
  arrow->transform()->SetParent(root->transform());

  // No animation object has been chosen yet, so there is nothing to move.
  EXPECT_EQ(errorOf([&] {
              guide->RefreshNewTween({1, 1, 0}, 1);
            }),
            "Failed to move the pointer animation: the animation chosen is missing");
  guide->RefreshTweenIdAndStartPos(root, 2, {10, 0, 0});
  // The first line joins the root's name and the id; the children's names follow in order.
  EXPECT_EQ(lines, (std::vector<std::string>{"Pointers2", "Finger", "Arrow"}));
  EXPECT_FALSE(finger->activeSelf());
  EXPECT_TRUE(arrow->activeSelf());
  EXPECT_EQ(guide->animationObject.get(), arrow);
  EXPECT_EQ(arrow->transform()->localPosition(), (Vector3{10, 0, 0}));
  guide->RefreshTweenIdAndStartPos(root, 3, {20, 0, 0});
  EXPECT_FALSE(arrow->activeSelf()) << "an id of neither hides both";
  EXPECT_EQ(guide->animationObject.get(), arrow) << "and keeps the earlier choice, which it places";
  EXPECT_EQ(arrow->transform()->localPosition(), (Vector3{20, 0, 0}));

  guide->RefreshNewTween({40, 0, 0}, 0.5f);
  frames(26, 0.02);  // 0.5 s played (a tween moves from the frame after it was made)
  EXPECT_NEAR(arrow->transform()->localPosition().x, 40, 1e-3);
  // The move began at x = 20, where the last placement left the arrow, so another 25 x 0.02 = 0.5
  // s brings it back there.
  frames(25, 0.02);
  EXPECT_NEAR(arrow->transform()->localPosition().x, 20, 1e-3) << "and back";
  // Another 0.1 s leaves the arrow between 20 and 40, so a kill that jumped to either end would
  // have an effect.
  frames(5, 0.02);
  // Drops the earlier lines, so that just those of the two kills are compared.
  lines.clear();
  guide->KillTween();
  float stopped = arrow->transform()->localPosition().x;
  frames(10, 0.02);
  EXPECT_EQ(arrow->transform()->localPosition().x, stopped) << "killed where it was, not completed";
  guide->KillTween();
  EXPECT_EQ(lines, (std::vector<std::string>{"1", "1"})) << "a second kill logs again";

  guide->RefreshCameraAndCircleMask();
  // Nothing refreshed the mask earlier in this test, so the radius can only come from this call.
  // The target is in the middle of a 200x100 canvas, hence 100 and 50.
  EXPECT_NEAR(slider(), std::hypot(100.f, 50.f), 1e-3) << "it refreshed the mask on its object";
  Object::DestroyImmediate(mask);
  EXPECT_EQ(
      errorOf([&] { guide->RefreshCameraAndCircleMask(); }),
      "Failed to refresh the guidance mask: a CircleGuidanceMask on this object or below it is missing");
  Log::unsubscribe(listener);
}

TEST_F(GuidanceMaskTest, PrefabsCarryTheComponentsFields) {
  // The prefab names the host's components by type, so the types are registered before its text is
  // read.
  registerHostTypes();
  auto prefab = Prefab::FromText(R"({"name": "Step", "rect": true, "children": [
    {"name": "Button", "rect": true, "components": [{"type": "Image"}]},
    {"name": "Pointers", "rect": true},
    {"name": "Mask", "rect": true, "components": [
      {"type": "Image"},
      {"type": "CircleGuidanceMask", "fields": {"target": "Button:RectTransform", "_shrinkTime": 0.25}},
      {"type": "EventPenetrate", "fields": {"target": "Button:Image"}},
      {"type": "NoviceGuideEditorUtils", "fields": {"AnimationRoot": "Pointers", "animationPerfabId": 2,
        "animationStartPos": [1, 2, 3], "animationEndtPos": [4, 5, 6], "animationTime": 0.75}},
      {"type": "CSetUIOrder", "fields": {"m_order": 7}}]}]})",
                                 "step.prefab");
  GameObject* step = Instantiate(*prefab);
  GameObject* button = step->transform()->Find("Button")->gameObject();
  GameObject* m = step->transform()->Find("Mask")->gameObject();
  auto* circle = m->GetComponent<CircleGuidanceMask>();
  // The prefab's "Button:RectTransform" gives an object and a component on it. It has to resolve
  // to the button of this instance, found here by its path from the instance's root.
  EXPECT_EQ(circle->target.get(), button->transform());
  // 0.25 differs from the 0.5 s the first test runs with, so a field that was not read would show.
  // It is also exact in binary, which allows EXPECT_EQ.
  EXPECT_EQ(circle->_shrinkTime, 0.25f);
  EXPECT_EQ(m->GetComponent<EventPenetrate>()->target.get(), button->GetComponent<Image>());
  auto* guide = m->GetComponent<NoviceGuideEditorUtils>();
  EXPECT_EQ(guide->AnimationRoot.get(), step->transform()->Find("Pointers")->gameObject());
  // The prefab's keys are spelled letter for letter like these members.
  EXPECT_EQ(guide->animationPerfabId, 2);
  EXPECT_EQ(guide->animationStartPos, (Vector3{1, 2, 3}));
  EXPECT_EQ(guide->animationEndtPos, (Vector3{4, 5, 6}));
  EXPECT_EQ(guide->animationTime, 0.75f);
  EXPECT_EQ(m->GetComponent<CSetUIOrder>()->m_order, 7);
}

}  // namespace
}  // namespace korva::host
