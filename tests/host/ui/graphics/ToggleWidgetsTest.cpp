// Radio buttons and tabbed pages clicked through the real event system on a 400x400 overlay canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/graphics/RadioButton.h"
#include "host/ui/graphics/Tab.h"

namespace korva::host {
namespace {

class ToggleWidgetsTest : public test::EngineTest {
 protected:
  ToggleWidgetsTest() {
    canvas = test::makeCanvas(400, 400);
    m_log = Log::subscribe([this](const std::string& m, const std::string&, LogType t) {
      if (t == LogType::Error || t == LogType::Exception) errors.push_back(m);
    });
  }
  ~ToggleWidgetsTest() override { Log::unsubscribe(m_log); }
  // A press and a release at a point of the canvas (relative to its centre).
  void click(Vector2 at) {
    Input::simulateTouch(1, {200 + at.x, 200 + at.y}, TouchPhase::Began);
    frames(1);
    Input::simulateTouch(1, {200 + at.x, 200 + at.y}, TouchPhase::Ended);
    frames(1);
  }
  GameObject* child(Component* parent, const std::string& name) {
    return test::makeChild<Image>(parent, {0, 0, 10, 10}, name)->gameObject();
  }
  // A tab with its own image at x, in `group`, with a page object of its own.
  Tab* makeTab(float x, const std::string& name, ToggleGroup* group) {
    Tab* tab = test::makeChild<Image>(canvas, {x, 0, 40, 40}, name)->gameObject()->AddComponent<Tab>();
    tab->setTargetPage(child(canvas, name + "Page"));
    tab->setGroup(group);
    return tab;
  }

  Canvas* canvas = nullptr;
  std::vector<std::string> errors;

 private:
  int m_log = 0;
};

TEST_F(ToggleWidgetsTest, ARadioButtonFlipsOnEveryClickAndReportsEveryValue) {
  auto* image = test::makeChild<Image>(canvas, {0, 0, 60, 60}, "Sound");
  auto* radio = image->gameObject()->AddComponent<RadioButton>();
  GameObject* on = child(image, "On");
  GameObject* off = child(image, "Off");
  on->SetActive(true);
  off->SetActive(false);
  radio->setTrueOption(on);
  radio->setFalseOption(off);
  std::vector<bool> reported;
  radio->setOnValueChanged([&](bool v) { reported.push_back(v); });
  frames(1);
  EXPECT_FALSE(on->activeSelf()) << "start shows the value";
  EXPECT_TRUE(off->activeSelf());
  EXPECT_TRUE(reported.empty()) << "and reports nothing";
  click({0, 0});
  EXPECT_TRUE(radio->IsTrue());
  EXPECT_TRUE(on->activeSelf());
  EXPECT_FALSE(off->activeSelf());
  click({0, 0});
  EXPECT_FALSE(radio->IsTrue());
  EXPECT_FALSE(on->activeSelf());
  EXPECT_TRUE(off->activeSelf());
  radio->SetValue(false);
  EXPECT_EQ(reported, (std::vector<bool>{true, false, false})) << "the same value is reported too";
  // A missing option is skipped; the click does not ask whether the control is interactable.
  radio->setTrueOption(nullptr);
  radio->setInteractable(false);
  click({0, 0});
  EXPECT_TRUE(radio->IsTrue());
  EXPECT_FALSE(off->activeSelf());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ToggleWidgetsTest, OnlyTheSelectedTabsPageStaysShown) {
  auto* group =
      test::makeChild<Image>(canvas, {0, 150, 10, 10}, "Tabs")->gameObject()->AddComponent<TabGroup>();
  Tab* a = makeTab(-100, "A", group);
  Tab* b = makeTab(0, "B", group);
  Tab* c = makeTab(100, "C", group);
  a->setIsOn(true);
  frames(1);
  auto shown = [&] {
    std::string out;
    for (Tab* t : {a, b, c})
      if (t->TargetPage()->activeSelf()) out += t->name();
    return out;
  };
  EXPECT_EQ(shown(), "A");
  EXPECT_EQ(group->CurrentSelectTab(), nullptr) << "the records change only after a click";

  click({0, 0});
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  EXPECT_EQ(shown(), "B");
  EXPECT_EQ(group->CurrentSelectTab(), b);
  EXPECT_EQ(group->CurrentActivityPage(), b->TargetPage());

  // Switched on by a script: the page follows, the records stay.
  c->setIsOn(true);
  EXPECT_EQ(shown(), "C");
  EXPECT_EQ(group->CurrentSelectTab(), b);
  EXPECT_EQ(group->CurrentActivityPage(), b->TargetPage());

  // A click on the tab that is on: it stays on, its page stays, and the records catch up.
  click({100, 0});
  click({100, 0});
  EXPECT_TRUE(c->isOn());
  EXPECT_EQ(shown(), "C");
  EXPECT_EQ(group->CurrentSelectTab(), c);
  EXPECT_EQ(group->CurrentActivityPage(), c->TargetPage());
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ToggleWidgetsTest, ATabSwapsItsPicturesByObjectsWhenAsked) {
  auto* image = test::makeChild<Image>(canvas, {0, 0, 60, 60}, "Tab");
  Tab* tab = image->gameObject()->AddComponent<Tab>();
  auto* checked = test::makeChild<Image>(image, {0, 0, 60, 60}, "Checked");
  auto* unchecked = test::makeChild<Image>(image, {0, 0, 60, 60}, "Unchecked");
  tab->setGraphic(checked);
  tab->setTargetGraphic(unchecked);
  tab->setIsChangeActive(true);
  frames(1);
  EXPECT_FALSE(checked->gameObject()->activeSelf());
  EXPECT_TRUE(unchecked->gameObject()->activeSelf());
  click({0, 0});
  EXPECT_TRUE(tab->isOn());
  EXPECT_TRUE(checked->gameObject()->activeSelf()) << "the on picture's object, not a fade";
  EXPECT_FALSE(unchecked->gameObject()->activeSelf());
  tab->setIsOn(false);
  EXPECT_FALSE(checked->gameObject()->activeSelf());
  EXPECT_TRUE(unchecked->gameObject()->activeSelf());
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ToggleWidgetsTest, TabsThatCannotWorkSayWhy) {
  // Swapping without a target graphic of its own would hide the tab with its own image.
  auto* image = test::makeChild<Image>(canvas, {-100, 0, 60, 60}, "Bare");
  Tab* bare = image->gameObject()->AddComponent<Tab>();
  bare->setGraphic(test::makeChild<Image>(image, {0, 0, 20, 20}, "Check"));
  bare->setIsChangeActive(true);
  frames(1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(
      errors[0].find("Failed to swap the pictures of tab 'Bare': isChangeActive needs a target graphic on an "
                     "object of its own"),
      std::string::npos)
      << errors[0];
  click({-100, 0});
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_TRUE(image->gameObject()->activeSelf()) << "the tab stays shown";

  // A tab in a toggle group that is not a TabGroup.
  errors.clear();
  auto* plain =
      test::makeChild<Image>(canvas, {0, 150, 10, 10}, "Plain")->gameObject()->AddComponent<ToggleGroup>();
  makeTab(100, "Lost", plain);
  frames(1);
  click({100, 0});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Failed to refresh tab 'Lost': its toggle group 'Plain' is not a TabGroup"),
            std::string::npos)
      << errors[0];
}

}  // namespace
}  // namespace korva::host
