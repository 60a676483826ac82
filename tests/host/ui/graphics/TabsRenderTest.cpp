// Three tabs over their pages drawn by the real renderer (llvmpipe), before and after a click on the
// third, against reference pictures in golden/ beside this file (scripts/update-golden rewrites them).
// Each tab swaps its pictures by objects: a dim bar while off, a bright one while on. The screen is 120x80.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/graphics/Tab.h"
#include "tests/engine/render/RenderFixture.h"

namespace korva::host {
namespace {

constexpr const char* kGolden = "tests/host/ui/graphics/golden";

using TabsRender = test::RenderTest;

TEST_F(TabsRender, OnlyTheSelectedTabsPageShowsAndItsPictureSwaps) {
  Canvas* canvas = test::makeCanvas(120, 80);
  test::makeChild<Image>(canvas, {0, 0, 120, 80}, "Back")->setColor({0.08f, 0.08f, 0.12f, 1});
  auto* group =
      test::makeChild<Image>(canvas, {0, 28, 120, 24}, "Tabs")->gameObject()->AddComponent<TabGroup>();
  group->GetComponent<Image>()->setColor({0.14f, 0.14f, 0.2f, 1});
  const Color pages[] = {{0.9f, 0.3f, 0.3f, 1}, {0.3f, 0.8f, 0.3f, 1}, {0.3f, 0.5f, 0.95f, 1}};
  Tab* tabs[3];
  for (int i = 0; i < 3; ++i) {
    std::string name = "Tab" + std::to_string(i);
    auto* image = test::makeChild<Image>(canvas, {-38.f + 38 * float(i), 28, 34, 20}, name);
    image->setColor({0.25f, 0.25f, 0.32f, 1});
    Tab* tab = image->gameObject()->AddComponent<Tab>();
    auto* off = test::makeChild<Image>(image, {0, -7, 30, 4}, "Off");
    off->setColor({0.4f, 0.4f, 0.48f, 1});
    auto* on = test::makeChild<Image>(image, {0, -7, 30, 4}, "On");
    on->setColor(pages[i]);
    tab->setGraphic(on);
    tab->setTargetGraphic(off);
    tab->setIsChangeActive(true);
    auto* page = test::makeChild<Image>(canvas, {0, -10, 112, 52}, name + "Page");
    page->setColor(pages[i]);
    tab->setTargetPage(page->gameObject());
    tab->setGroup(group);
    tabs[i] = tab;
  }
  tabs[0]->setIsOn(true);
  frames(2);
  test::expectGolden(renderer().captureScreen(), "tabs_start", 3, kGolden);

  // A click on the third tab (its centre is at (98, 68) from the lower left).
  Input::simulateTouch(1, {98, 68}, TouchPhase::Began);
  frames(1);
  Input::simulateTouch(1, {98, 68}, TouchPhase::Ended);
  frames(1);
  EXPECT_TRUE(tabs[2]->isOn());
  ImageData switched = renderer().captureScreen();
  test::expectGolden(switched, "tabs_switched", 3, kGolden);
  EXPECT_TRUE(test::near(test::pixelAt(switched, 60, 30), Color32{76, 127, 242, 255}, 3)) << "the third page";
  EXPECT_TRUE(test::near(test::pixelAt(switched, 98, 61), Color32{76, 127, 242, 255}, 3)) << "its bright bar";
  EXPECT_TRUE(test::near(test::pixelAt(switched, 22, 61), Color32{102, 102, 122, 255}, 3))
      << "the first's dim bar";
  EXPECT_TRUE(errors().empty()) << errors().front();
}

}  // namespace
}  // namespace korva::host
