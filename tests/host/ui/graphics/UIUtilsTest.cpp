// UIUtils on scene objects: making and re-parenting objects, bulk child operations, sprites and images,
// the angle helpers, screen points and element rects in overlay, camera and world canvases, and the
// UI-order component.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/core/Camera.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/ObjectStore.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/graphics/CSetUIOrder.h"
#include "host/ui/graphics/UIUtils.h"
#include "tests/host/ui/graphics/ErrorOf.h"

namespace korva::host {
namespace {

using test::errorOf;

// Builds small scenes from engine objects, calls UIUtils or the UI-order component on them, and
// checks the transforms, components, rects and hits that result. Work that the engine defers, such
// as destruction or a component's start, is followed by a call to frames before it is checked.
// Failing calls go through errorOf, which hands back the error's text for comparison. This list is
// shared state: NotesDestroy appends to it and the fixture empties it, so a test sees just its own
// destructions, in the order they happened.
std::vector<std::string> g_destroyed;

class NotesDestroy : public Behaviour {
  KORVA_OBJECT(NotesDestroy, Behaviour)
 public:
  // Appends the name at the moment of destruction, so the list records order as well as which
  // objects went.
  void OnDestroy() override { g_destroyed.push_back(gameObject()->name()); }
};

class UIUtilsTest : public test::EngineTest {
 protected:
  // The list is a global and outlives a fixture, while a new fixture is constructed for each test;
  // without this, names would carry over.
  UIUtilsTest() { g_destroyed.clear(); }
  // Makes a child with a rect transform. Passing false to SetParent keeps the local values instead
  // of preserving the world position.
  static GameObject* child(GameObject* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
};

TEST_F(UIUtilsTest, CreatesObjectsUnderAParentAtALocalPlace) {
  GameObject* parent = GameObject::Create("Parent");
  // The parent is moved so that local and world places differ. A child at local (1, 2, 3) stands
  // at x 101 in the world; had the world position been kept on parenting, its local x would be 1 -
  // 100 = -99 and the check below would fail.
  parent->transform()->setPosition({100, 0, 0});
  GameObject* go = UIUtils::CreateGameObject(parent->transform(), "Made", {1, 2, 3}, {0, 0, 90});
  EXPECT_EQ(go->name(), "Made");
  EXPECT_EQ(go->transform()->parent(), parent->transform());
  EXPECT_EQ(go->transform()->localPosition(), (Vector3{1, 2, 3})) << "the world position is not kept";
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 90, 1e-3);
  // A null parent is accepted and leaves the object at the root; a missing name falls back to the
  // type's name.
  EXPECT_EQ(UIUtils::CreateGameObject(nullptr, std::nullopt, {}, {})->name(), "GameObject")
      << "the type's name";
  // The templated form returns the component rather than its object, and takes the default name
  // from the component type.
  Image* image = UIUtils::CreateGameObject<Image>(parent->transform(), std::nullopt, {}, {});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->gameObject()->name(), "Image");
  EXPECT_NE(image->rectTransform(), nullptr) << "a UI component brings its rect transform";
}

TEST_F(UIUtilsTest, AttachAndResetStretchesOrCopiesATemplatesRect) {
  Canvas* canvas = test::makeCanvas(200, 100);
  auto* panel = test::makeChild<Image>(canvas, {10, 10, 80, 40}, "Panel");
  GameObject* item = GameObject::Create("Item", GameObject::TransformKind::Rect);
  auto* rect = static_cast<RectTransform*>(item->transform());
  // Anchors at opposite corners make the rect follow its parent's size, so a zero size delta gives
  // exactly the panel's 80x40. The scale of 3 is there to be reset to 1.
  rect->setAnchorMin({0, 0});
  rect->setAnchorMax({1, 1});
  rect->setLocalScale({3, 3, 3});
  UIUtils::AttachAndReset(item, panel->transform());
  EXPECT_EQ(rect->parent(), panel->transform());
  EXPECT_EQ(rect->localScale(), (Vector3{1, 1, 1}));
  EXPECT_EQ(rect->rect().size(), (Vector2{80, 40})) << "stretched over the parent by its anchors";

  // With a template, its offsets are copied instead of being cleared. Its size delta of (-10, -20)
  // differs from the zero left by the first attach, so equality here can't be a leftover.
  GameObject* model = GameObject::Create("Template", GameObject::TransformKind::Rect);
  auto* from = static_cast<RectTransform*>(model->transform());
  from->setSizeDelta({-10, -20});
  from->setLocalPosition({5, 0, 0});
  UIUtils::AttachAndReset(item, panel->transform(), model);
  EXPECT_EQ(rect->offsetMin(), from->offsetMin());
  EXPECT_EQ(rect->offsetMax(), from->offsetMax());
  EXPECT_EQ(rect->sizeDelta(), from->sizeDelta());

  // This object has a plain transform, not a rect transform; the call leaves it without a parent
  // and raises no error.
  GameObject* plain = GameObject::Create("Plain");
  UIUtils::AttachAndReset(plain, panel->transform());
  EXPECT_EQ(plain->transform()->parent(), nullptr) << "only UI objects are attached";
}

TEST_F(UIUtilsTest, ChildOperationsReachDirectChildrenOnly) {
  GameObject* parent = GameObject::Create("Parent");
  for (const char* name : {"A", "B", "C"}) child(parent, name)->AddComponent<NotesDestroy>();
  // The grandchild starts on layer 2, different from the 5 set below, and has no NotesDestroy, so
  // its own destruction adds no name to the list.
  GameObject* grandchild = child(parent->transform()->GetChild(0)->gameObject(), "A1");
  grandchild->setLayer(2);

  // The parent itself takes the layer too, along with its direct children.
  UIUtils::SetAllChildrenLayer(parent->transform(), 5);
  EXPECT_EQ(parent->layer(), 5);
  EXPECT_EQ(parent->transform()->GetChild(2)->gameObject()->layer(), 5);
  EXPECT_EQ(grandchild->layer(), 2) << "grandchildren keep their layer";

  // The checks read activeSelf, the object's own flag. The grandchild keeps its flag set even
  // though its parent A is now switched off.
  UIUtils::SetAllChildrenActive(parent->transform(), false);
  for (Transform* t : parent->transform()->children()) EXPECT_FALSE(t->gameObject()->activeSelf());
  EXPECT_TRUE(grandchild->activeSelf());
  UIUtils::SetAllChildrenActive(parent->transform(), true);

  // Children are destroyed from last to first, hence C, B, A in the list. Until the frame has run
  // they still count as children, so code that refills the parent straight away sees old and new
  // together.
  UIUtils::DestroyChildren(parent->transform());
  EXPECT_EQ(parent->transform()->childCount(), 3) << "destruction waits for the end of the frame";
  frames(1);
  EXPECT_EQ(parent->transform()->childCount(), 0);
  EXPECT_EQ(g_destroyed, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(errorOf([] { UIUtils::DestroyChildren(nullptr); }),
            "Failed to destroy children: the parent is missing");
}

TEST_F(UIUtilsTest, SpritesOverWholeTexturesAndImagesAtTheirNativeSize) {
  auto* texture = ObjectStore::create<Texture2D>(30, 20);
  Sprite* sprite = UIUtils::TextureToSprite(texture);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->rect(), (Rect{0, 0, 30, 20}));
  EXPECT_EQ(sprite->pivot(), (Vector2{0, 0}));
  EXPECT_EQ(sprite->pixelsPerUnit(), 100);
  EXPECT_EQ(UIUtils::TextureToSprite(nullptr), nullptr);
  // A render texture is also a texture, but it is refused with an error that names it, whereas
  // null simply gives a null sprite.
  RenderTexture* rt = RenderTexture::Create(4, 4);
  rt->setName("view");
  EXPECT_EQ(errorOf([&] { UIUtils::TextureToSprite(rt); }),
            "Failed to make a sprite of texture 'view': it is a RenderTexture, not a plain Texture2D");

  Canvas* canvas = test::makeCanvas(200, 100);
  GameObject* target = child(canvas->gameObject(), "Icon");
  // The object has no image yet, so one is added, given the sprite and sized to its 30x20 pixels.
  // The second call below must return the same component.
  Image* image = UIUtils::AddImage(target, sprite);
  EXPECT_EQ(image, target->GetComponent<Image>());
  EXPECT_EQ(image->sprite(), sprite);
  EXPECT_EQ(image->rectTransform()->rect().size(), (Vector2{30, 20}));
  EXPECT_TRUE(target->activeSelf());
  EXPECT_EQ(UIUtils::AddImage(target, sprite), image) << "an image it has is used again";
}

TEST_F(UIUtilsTest, AnglesAndVectors) {
  struct Case {
    Vector2 from, to;
    float degrees;
  };
  // The result is signed, in degrees, and positive when turning clockwise: from right to up is
  // -90, from up to right is 90. Length doesn't matter, as (2, 0) to (1, 1) gives -45. Opposite
  // vectors give +180, and a zero vector gives 0.
  const Case cases[] = {{{1, 0}, {0, 1}, -90},  {{0, 1}, {1, 0}, 90},  {{1, 0}, {1, 0}, 0},
                        {{1, 0}, {-1, 0}, 180}, {{2, 0}, {1, 1}, -45}, {{0, 0}, {1, 0}, 0}};
  for (const Case& c : cases)
    EXPECT_NEAR(UIUtils::VectorAngle(c.from, c.to), c.degrees, 1e-3)
        << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
  // Here angles grow counter-clockwise from the x axis, the opposite sign to VectorAngle: 90 gives
  // up, while VectorAngle from right to up is -90. Negate one before feeding it to the other.
  Vector2 up = UIUtils::AngleToVector2D(90);
  EXPECT_NEAR(up.x, 0, 1e-6);
  EXPECT_NEAR(up.y, 1, 1e-6);
  Vector2 v = UIUtils::AngleToVector2D(-135);
  EXPECT_NEAR(v.x, -std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(v.y, -std::sqrt(0.5f), 1e-6);
}

// One element at (30, 20) with a 40x20 rect (pivot 0.5, 0.5) on a 400x200 screen, in a canvas of each
// kind: screen points convert into the canvas's own units, and the element's rect comes out in them too.
TEST_F(UIUtilsTest, ScreenPointsAndElementRectsInOverlayCameraAndWorldCanvases) {
  struct Case {
    const char* name;
    std::function<void(Canvas*)> setUp;
    Vector2 screenOfElement;  // where the element's pivot shows on the screen
  };
  auto camera = [](Vector3 at, float fieldOfView) {
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->setPosition(at);
    cam->setFieldOfView(fieldOfView);
    return cam;
  };
  // The screen's centre is (200, 100), so an element at (30, 20) shows at (230, 120) wherever one
  // canvas unit is one pixel. In the world case the camera sees 2 * 200 * tan(45) = 400 units over
  // 200 pixels, so the offset halves to (15, 10) and the element shows at (215, 110).
  const Case cases[] = {
      {"overlay", [](Canvas*) {}, {230, 120}},
      {"overlay with a camera set, which it does not use",
       [&](Canvas* c) {
         // The camera is placed far off at (500, 500), so using it by mistake would move the
         // result well away from (30, 20).
         c->setWorldCamera(camera({500, 500, -10}, 60));
       },
       {230, 120}},
      {"camera canvas",
       [&](Canvas* c) {
         // The camera's position and field of view are deliberately uneven; the expected screen
         // place stays the same because this kind of canvas is fitted to its camera's view.
         c->setRenderMode(RenderMode::ScreenSpaceCamera);
         c->setWorldCamera(camera({3, 4, -20}, 40));
       },
       {230, 120}},
      {"world canvas, half size, seen from 200 units",
       [&](Canvas* c) {
         c->setRenderMode(RenderMode::WorldSpace);
         c->setWorldCamera(camera({0, 0, -200}, 90));
         auto* rt = static_cast<RectTransform*>(c->transform());
         rt->setSizeDelta({400, 200});
         rt->setPosition({0, 0, 0});
       },
       // 90 degrees over 200 screen pixels at 200 units: one unit is half a pixel.
       {215, 110}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty engine, so canvases and cameras of the previous case can't
    // take part. Pointers from an earlier pass are not used after this.
    resetEngine();
    Canvas* canvas = test::makeCanvas(400, 200);
    auto* element = test::makeChild<Image>(canvas, {30, 20, 40, 20}, "Element");
    c.setUp(canvas);
    frames(1);
    // The z of 7 is arbitrary: the expected point is the same whatever depth the screen point
    // carries.
    Vector2 p = UIUtils::ScreenPointToLocalPoint(canvas, {c.screenOfElement.x, c.screenOfElement.y, 7});
    EXPECT_NEAR(p.x, 30, 0.01);
    EXPECT_NEAR(p.y, 20, 0.01);
    // The rect's x and y are its lower-left corner measured from the canvas centre: 30 - 40 / 2 =
    // 10 and 20 - 20 / 2 = 10.
    Rect r = UIUtils::GetRectInCanvas(canvas, element->rectTransform());
    EXPECT_NEAR(r.x, 10, 0.01);
    EXPECT_NEAR(r.y, 10, 0.01);
    EXPECT_EQ(r.size(), (Vector2{40, 20}));
  }

  // A world canvas behind its camera: nothing converts; the rect is an error, the point (0, 0).
  resetEngine();
  Canvas* canvas = test::makeCanvas(400, 200);
  auto* element = test::makeChild<Image>(canvas, {30, 20, 40, 20}, "Element");
  canvas->setRenderMode(RenderMode::WorldSpace);
  // Cameras here look towards positive z, as the one at -200 above does, so from z 50 the canvas
  // at z 0 lies behind.
  canvas->setWorldCamera(camera({0, 0, 50}, 60));
  frames(1);
  EXPECT_EQ(UIUtils::ScreenPointToLocalPoint(canvas, {200, 100, 0}), (Vector2{0, 0}));
  EXPECT_EQ(errorOf([&] { UIUtils::GetRectInCanvas(canvas, element->rectTransform()); }),
            "Error! Get RectTransform rect in canvas fail.");
}

TEST_F(UIUtilsTest, TheUiOrderComponentGivesItsObjectASortedCanvasThatTakesPresses) {
  Canvas* root = test::makeCanvas(200, 100);
  // Back covers the whole root and Popup its middle, so the point tested at the end lies over
  // both.
  test::makeChild<Image>(root, {0, 0, 200, 100}, "Back");
  auto* popup = test::makeChild<Image>(root, {0, 0, 50, 50}, "Popup");
  root->gameObject()->AddComponent<GraphicRaycaster>()->setEnabled(false);  // the root takes no presses
  popup->gameObject()->AddComponent<GraphicRaycaster>();
  auto* order = popup->gameObject()->AddComponent<CSetUIOrder>();
  // Set after the component is added but before the first frame, which is when the value reaches
  // the canvas's sorting order.
  order->m_order = 5;
  frames(1);
  auto* canvas = popup->gameObject()->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->overrideSorting());
  EXPECT_EQ(canvas->sortingOrder(), 5);
  EXPECT_EQ(canvas->sortingLayerName(), "uiLayer");
  EXPECT_EQ(popup->gameObject()->GetComponents(GraphicRaycaster::staticType()).size(), 2u)
      << "a raycaster is added even beside one it has";
  // (100, 50) is the centre of the 200x100 screen. Two raycasters sit on the popup, yet it must
  // appear once, and Back must not appear because the root's raycaster is disabled.
  auto hits = EventSystem::RaycastAll({100, 50});
  ASSERT_EQ(hits.size(), 1u) << "its canvas is raycast once, and the root's not at all";
  EXPECT_EQ(hits.front().gameObject->name(), "Popup");
}

}  // namespace
}  // namespace korva::host
