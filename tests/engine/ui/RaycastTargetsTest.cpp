// The raycast's flat lists of target rects: they answer as the per-graphic test through the transform
// chain does, follow every change made between two raycasts of one frame, and are gathered again only
// when something changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RaycastTargets.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

// A child object with a rect and no graphic.
RectTransform* holderOf(Component* parent, Rect r) {
  GameObject* go = GameObject::Create("holder", GameObject::TransformKind::Rect);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetParent(parent->transform(), false);
  rt->setSizeDelta(r.size());
  rt->setAnchoredPosition(r.position());
  return rt;
}

class RaycastTargetsTest : public test::EngineTest {
 protected:
  RaycastTargetsTest() { canvas = test::makeCanvas(200, 100); }
  std::string hit(Vector2 p) {
    auto hits = EventSystem::RaycastAll(p);
    return hits.empty() ? "nothing" : hits.front().gameObject->name();
  }
  Canvas* canvas;
};

TEST_F(RaycastTargetsTest, AnswersAsTheTestThroughTheTransformChainAtEveryPoint) {
  struct Case {
    const char* what;
    std::function<void(Image*)> shape;
  };
  const Case cases[] = {
      {"plain", [](Image*) {}},
      {"rotated in the plane", [](Image* g) { g->transform()->setLocalEulerAngles({0, 0, 30}); }},
      {"mirrored and rotated",
       [](Image* g) {
         g->transform()->setLocalScale({-1, 1, 1});
         g->transform()->setLocalEulerAngles({0, 0, 20});
       }},
      {"rotated under a parent scaled unevenly (a slanted parallelogram)",
       [](Image* g) {
         g->transform()->parent()->setLocalScale({2, 0.5f, 1});
         g->transform()->setLocalEulerAngles({0, 0, 45});
       }},
      {"with padding, part of it growing the rect", [](Image* g) { g->setRaycastPadding({5, -10, 8, 3}); }},
      {"in front of the canvas plane",
       [](Image* g) { g->rectTransform()->setAnchoredPosition3D({10, 5, -30}); }},
      {"turned about the vertical axis", [](Image* g) { g->transform()->setLocalEulerAngles({0, 50, 0}); }},
      {"in a nested canvas that sorts on its own, itself moved and turned",
       [](Image* g) {
         Transform* holder = g->transform()->parent();
         holder->gameObject()->AddComponent<Canvas>()->setOverrideSorting(true);
         holder->setLocalPosition({-20, 10, 0});
         holder->setLocalEulerAngles({0, 0, -15});
       }},
  };
  GameObject* camGo = GameObject::Create("Camera");
  camGo->transform()->setPosition({0, 0, -10});
  camGo->transform()->setEulerAngles({10, -20, 5});  // the camera canvas turns with it
  auto* cam = camGo->AddComponent<Camera>();
  canvas->setWorldCamera(cam);
  canvas->setPlaneDistance(5);
  // The world canvas keeps the place the camera canvas had last, in front of the camera.
  for (RenderMode mode : {RenderMode::ScreenSpaceOverlay, RenderMode::ScreenSpaceCamera, RenderMode::WorldSpace})
    for (bool ortho : {false, true}) {
      if (mode != RenderMode::ScreenSpaceCamera && ortho) continue;
      canvas->setRenderMode(mode);
      cam->setOrthographic(ortho);
      for (const Case& c : cases) {
        const char* modes[] = {", overlay", ", camera", ", world"};
        SCOPED_TRACE(std::string(c.what) + modes[int(mode)] + (ortho ? " (orthographic)" : ""));
        RectTransform* holder = holderOf(canvas, {0, 0, 100, 60});
        auto* g = test::makeChild<Image>(holder, {10, 5, 60, 40}, "g");
        c.shape(g);
        frames(1);
        const Camera* eventCamera = mode == RenderMode::ScreenSpaceOverlay ? nullptr : cam;
        int hits = 0, misses = 0, disagree = 0;
        // Points off the pixel grid, so none lies on an edge where rounding could go either way.
        for (float y = 0.37f; y < 100; y += 2.5f)
          for (float x = 0.41f; x < 200; x += 2.5f) {
            bool exact = g->Raycast({x, y}, eventCamera);
            auto found = EventSystem::RaycastAll({x, y});
            bool cached = !found.empty() && found.front().graphic == g;
            (exact ? hits : misses)++;
            if (cached != exact && disagree++ < 3) ADD_FAILURE() << "at (" << x << ", " << y << ")";
          }
        EXPECT_EQ(disagree, 0);
        EXPECT_GT(hits, 20) << "the graphic must be on the screen for the comparison to mean something";
        EXPECT_GT(misses, 20);
        Object::DestroyImmediate(holder->gameObject());
      }
    }
}

TEST_F(RaycastTargetsTest, ACanvasOfManyGraphicsAnswersAsTheTestThroughTheTransformChain) {
  // Enough graphics for the canvas plane's grid of cells: a background over every cell, 90 squares that
  // touch their neighbours (edges on half pixels, so points on them are sampled), every seventh turned,
  // a long bar across them, and a group of three squares under one holder.
  std::vector<Image*> all{test::makeChild<Image>(canvas, {0, 0, 200, 100}, "back")};
  for (int i = 0; i < 90; ++i) {
    Image* g = test::makeChild<Image>(canvas, {float(i % 15) * 13 - 91, float(i / 15) * 12 - 30, 13, 12},
                                      "item" + std::to_string(i));
    if (i % 7 == 0) g->transform()->setLocalEulerAngles({0, 0, float(i)});
    all.push_back(g);
  }
  all.push_back(test::makeChild<Image>(canvas, {0, 4, 180, 6}, "bar"));
  RectTransform* group = holderOf(canvas, {-60, 30, 60, 20});
  for (int i = 0; i < 3; ++i) all.push_back(test::makeChild<Image>(group, {float(i) * 16 - 16, 0, 14, 14}, "g" + std::to_string(i)));
  frames(1);
  auto compare = [&](const char* what) {
    int disagree = 0;
    // Steps of 2.5 from -1 visit whole and half pixels alike.
    for (float y = -1; y < 101; y += 2.5f)
      for (float x = -1; x < 201; x += 2.5f) {
        std::vector<std::string> exact, found;
        for (auto it = all.rbegin(); it != all.rend(); ++it)
          if ((*it)->Raycast({x, y}, nullptr)) exact.push_back((*it)->gameObject()->name());
        for (const RaycastResult& r : EventSystem::RaycastAll({x, y})) found.push_back(r.gameObject->name());
        if (found != exact && disagree++ < 3)
          ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << found.size() << " hits, expected "
                        << exact.size();
      }
    EXPECT_EQ(disagree, 0) << what;
  };
  compare("as built");
  // Moves are followed in place, the grid's cells included: no gathering, only the entries that moved.
  uint64_t gathered = RaycastTargets::gatherCount();
  struct Move {
    const char* what;
    std::function<void()> change;
    uint64_t updated;
  };
  const Move moves[] = {
      {"a group moved across the grid", [&] { group->setAnchoredPosition({70, -35}); }, 3},
      {"a square moved and turned", [&] {
         all[20]->transform()->setLocalPosition({0, 0, 0});
         all[20]->transform()->setLocalEulerAngles({0, 0, 10});
       }, 1},
      {"a square resized", [&] { all[40]->rectTransform()->setSizeDelta({40, 30}); }, 1},
      {"the bar's padding grown", [&] { all[91]->setRaycastPadding({0, -8, 0, -8}); }, 1},
  };
  for (const Move& m : moves) {
    m.change();
    compare(m.what);
    EXPECT_EQ(RaycastTargets::gatherCount(), gathered) << m.what;
    EXPECT_EQ(RaycastTargets::updatedCount(), m.updated) << m.what;
  }
  // A graphic that had nothing to hit when gathered takes its place in the order again.
  all[30]->transform()->setLocalScale({0, 1, 1});
  compare("a square scaled to nothing");
  all[30]->transform()->setLocalScale({1, 1, 1});
  compare("the square scaled back");
}

TEST_F(RaycastTargetsTest, AGraphicScaledToNothingTakesNoPresses) {
  // A singular matrix inverts to the identity, which put such a graphic's rect around the screen's
  // corner; it covers no point at all, flat or turned.
  auto* g = test::makeChild<Image>(canvas, {0, 0, 40, 40}, "g");
  for (Vector3 euler : {Vector3{0, 0, 0}, Vector3{0, 40, 0}}) {
    g->transform()->setLocalEulerAngles(euler);
    g->transform()->setLocalScale({0, 1, 1});
    frames(1);
    for (Vector2 p : {Vector2{100, 50}, Vector2{5, 5}, Vector2{15, 10}}) {
      EXPECT_EQ(hit(p), "nothing") << euler.y;
      EXPECT_FALSE(g->Raycast(p, nullptr)) << euler.y;
    }
  }
}

TEST_F(RaycastTargetsTest, ChangesBetweenTwoRaycastsOfOneFrameAreSeen) {
  // Screen 200x100, canvas centre (100, 50). "back" covers it all; "a" and "b" are 40x40 squares.
  test::makeChild<Image>(canvas, {0, 0, 200, 100}, "back");
  Image* a = test::makeChild<Image>(canvas, {-50, 0, 40, 40}, "a");
  Image* b = test::makeChild<Image>(canvas, {50, 0, 40, 40}, "b");
  Canvas* nested = nullptr;
  frames(1);
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::pair<Vector2, std::string>> expect;
  };
  const Step steps[] = {
      {"as built", [] {}, {{{50, 50}, "a"}, {{150, 50}, "b"}, {{100, 50}, "back"}}},
      {"a moved", [&] { a->rectTransform()->setAnchoredPosition({0, 0}); }, {{{100, 50}, "a"}, {{50, 50}, "back"}}},
      {"b resized to reach under a",
       [&] { b->rectTransform()->setSizeDelta({100, 40}); },
       {{{110, 50}, "b"}, {{90, 50}, "a"}, {{190, 50}, "b"}}},
      {"a re-parented under b, keeping its place", [&] { a->transform()->SetParent(b->transform(), true); },
       {{{110, 50}, "a"}, {{90, 50}, "a"}}},
      {"a deactivated", [&] { a->gameObject()->SetActive(false); }, {{{110, 50}, "b"}, {{90, 50}, "back"}}},
      {"a active again", [&] { a->gameObject()->SetActive(true); }, {{{110, 50}, "a"}}},
      {"b's padding grows its top", [&] { b->setRaycastPadding({0, 0, 0, -20}); }, {{{150, 85}, "b"}}},
      {"b becomes a canvas sorted below the root",
       [&] {
         nested = b->gameObject()->AddComponent<Canvas>();
         nested->setOverrideSorting(true);
         nested->setSortingOrder(-1);
       },
       {{{110, 50}, "back"}, {{150, 50}, "back"}}},
      {"the nested canvas re-sorted above", [&] { nested->setSortingOrder(1); },
       {{{110, 50}, "a"}, {{150, 50}, "b"}}},
      {"the nested canvas's object moved down with its children",
       [&] { b->rectTransform()->setAnchoredPosition({50, -30}); },
       {{{150, 50}, "b"}, {{150, 25}, "b"}, {{110, 20}, "a"}, {{90, 50}, "back"}}},
      {"a destroyed", [&] { Object::DestroyImmediate(a->gameObject()); }, {{{110, 20}, "b"}}},
      {"an image added", [&] { test::makeChild<Image>(canvas, {-80, 0, 20, 20}, "c"); }, {{{20, 50}, "c"}}},
  };
  for (const Step& s : steps) {
    s.change();
    for (const auto& [point, name] : s.expect)
      EXPECT_EQ(hit(point), name) << s.what << ", at (" << point.x << ", " << point.y << ")";
  }
}

TEST_F(RaycastTargetsTest, AnUnchangedUiIsGatheredOnceAndAMoveUpdatesOnlyWhatMoved) {
  for (int i = 0; i < 20; ++i) test::makeChild<Image>(canvas, {float(i * 10 - 95), 0, 8, 8}, "item");
  Image* last = test::makeChild<Image>(canvas, {0, 40, 8, 8}, "last");
  frames(2);
  EXPECT_EQ(hit({5, 50}), "item");
  uint64_t gathered = RaycastTargets::gatherCount();
  Input::simulateTouch(1, {5, 50}, TouchPhase::Began);  // the event system raycasts in every frame
  frames(3);
  EXPECT_EQ(hit({100, 90}), "last");
  EXPECT_EQ(RaycastTargets::gatherCount(), gathered) << "frames and raycasts over an unchanged UI";
  last->rectTransform()->setAnchoredPosition({0, 30});
  EXPECT_EQ(hit({100, 80}), "last");
  EXPECT_EQ(hit({100, 90}), "nothing");
  EXPECT_EQ(RaycastTargets::gatherCount(), gathered) << "a move is followed in place";
  EXPECT_EQ(RaycastTargets::updatedCount(), 1u);
  last->transform()->SetSiblingIndex(0);  // the hierarchy's order is the hit order: gathered again
  EXPECT_EQ(hit({100, 80}), "last");
  EXPECT_EQ(RaycastTargets::gatherCount(), gathered + 1);
}

}  // namespace
}  // namespace korva
