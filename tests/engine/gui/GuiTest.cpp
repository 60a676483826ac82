// The immediate-mode GUI without drawing: the events a component sees, size tags and wrapping, a mouse
// click on a button, and the overlay list keeping its version while nothing changes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "engine/core/Screen.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiBehaviour.h"
#include "engine/gui/GuiSystem.h"
#include "engine/render/DrawList.h"

namespace korva {
namespace {

class Panel : public GuiBehaviour {
  KORVA_OBJECT(Panel, GuiBehaviour)
 public:
  std::function<void()> content;
  // One entry is added per OnGUI call and the list is not cleared between frames, so tests compare
  // the whole history or a count taken earlier.
  std::vector<GuiEventType> events;
  void OnGUI() override {
    events.push_back(GUI::eventType());
    GUI::Window(1, {10, 10, 300, 200}, [this](int) { content(); }, "Panel 面板");
  }
};

class GuiTest : public ::testing::Test {
 protected:
  // The engine is reset before the panel is created, so nothing from an earlier test shares the
  // screen with it. The panel has no content yet: each test must set it before its first frame,
  // because calling an empty std::function throws.
  void SetUp() override {
    resetEngine();
    Log::setEcho(false);
    Screen::SetResolution(400, 300);
    player = std::make_unique<Player>(std::make_unique<ManualClock>());
    panel = GameObject::Create("Panel")->AddComponent<Panel>();
  }
  // The player goes first, while the engine state it steps through still stands; the reset then
  // clears what the test created.
  void TearDown() override {
    player.reset();
    resetEngine();
    Log::setEcho(true);
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) player->step(1.0 / 60);
  }
  std::unique_ptr<Player> player;
  Panel* panel = nullptr;
};

// The content lambda captures text by reference, so assigning a new string is enough to change
// what the next frame draws.
TEST_F(GuiTest, EachFrameRaisesLayoutThenRepaintAndAStillGuiKeepsItsList) {
  std::string text = "still";
  panel->content = [&] { GUI::Label(text); };
  frames(3);
  // Three frames of two passes each give six entries, with Layout ahead of Repaint every time.
  EXPECT_EQ(panel->events, (std::vector<GuiEventType>{GuiEventType::Layout, GuiEventType::Repaint,
                                                      GuiEventType::Layout, GuiEventType::Repaint,
                                                      GuiEventType::Layout, GuiEventType::Repaint}));
  uint64_t version = GuiSystem::drawList().version;
  EXPECT_NE(version, 0u);
  frames(2);
  EXPECT_EQ(GuiSystem::drawList().version, version) << "nothing changed: nothing to upload or draw again";
  EXPECT_FALSE(GuiSystem::stats().changed);
  text = "moved on";
  frames();
  EXPECT_NE(GuiSystem::drawList().version, version);

  // Disabled, its GUI goes away (one empty list), then the pass does nothing.
  panel->setEnabled(false);
  frames();
  EXPECT_TRUE(GuiSystem::drawList().commands.empty());
  // The count is taken after the first disabled frame, which is allowed to publish the empty list;
  // only the frame after it must leave the count alone.
  size_t seen = panel->events.size();
  frames();
  EXPECT_EQ(panel->events.size(), seen);
}

TEST_F(GuiTest, SizeTagsLinesAndWrappingSetALabelsSize) {
  struct Case {
    const char* text;
    float width;
    int lines;  // in lines of the 20-pixel text
    bool wider; // than "<size=20>ab</size>"
  };
  std::vector<Vector2> sizes;
  Vector2 unit;
  panel->content = [&] {
    // Measuring in one pass only, and clearing first, leaves exactly one set of six sizes however
    // many frames run.
    if (GUI::eventType() != GuiEventType::Repaint) return;
    unit = GUI::CalcLabelSize("<size=20>ab</size>", 0);
    sizes.clear();
    for (const char* t : {"<size=40>ab</size>", "<size=20>a</size><size=40>b</size>", "<size=20>a\nb\nc</size>",
                          "<size=20>one two three four five six</size>", "<size=20>中文标签</size>"})
      sizes.push_back(GUI::CalcLabelSize(t, 0));
    // The limit is three times the width of "ab", so roughly six characters fit on a line; the 27
    // characters of this text then need at least three lines. The width of 0 used above sets no
    // limit, which is why the same text stays on one line there.
    sizes.push_back(GUI::CalcLabelSize("<size=20>one two three four five six</size>", 3 * unit.x));
  };
  frames();
  ASSERT_EQ(sizes.size(), 6u);
  // Without this, sizes that all came back as zero would pass the height comparisons below.
  ASSERT_GT(unit.y, 0);
  EXPECT_NEAR(sizes[0].y, 2 * unit.y, 3) << "size 40 is twice as high";
  EXPECT_NEAR(sizes[1].y, sizes[0].y, 1) << "a line is as high as its largest run";
  EXPECT_NEAR(sizes[2].y, 3 * unit.y, 1) << "three lines";
  EXPECT_NEAR(sizes[3].y, unit.y, 1);
  EXPECT_GT(sizes[4].x, 3 * unit.x) << "four Chinese characters, drawn with the fallback face";
  EXPECT_GE(sizes[5].y, 3 * unit.y - 1) << "wrapped at a narrow width";
  EXPECT_LE(sizes[5].x, 3 * unit.x + 1);
}

TEST_F(GuiTest, AMouseClickPressesAButtonAndToggles) {
  int clicks = 0;
  bool on = false;
  // This body runs for every GUI event, not once per frame, so a count of exactly 1 also shows
  // that Button returns true for a single event of the click. The toggle's state lives in the
  // test: its result is stored and passed back in on the next call.
  panel->content = [&] {
    GUI::BeginHorizontal();
    if (GUI::Button({"Press", "tip"}, guiHeight(40))) ++clicks;
    on = GUI::Toggle(on, {"On"}, {.height = 40, .expandWidth = true});
    GUI::EndHorizontal();
  };
  frames(2);
  // The window's content starts below its 20-pixel title strip and padding; the button is first.
  auto click = [&](float x, float yFromTop) {
    // Input counts y from the bottom of the 300-pixel screen, so 55 from the top becomes 245.
    Vector2 p{x, 300 - yFromTop};
    Input::simulateMouse(p);
    frames();
    Input::simulateMouse(p, 0, true);
    frames();
    Input::simulateMouse(p, 0, false);
    frames();
  };
  // The window's top is at 10, so 55 lies 45 pixels into it and 25 below the title strip, within
  // the 40-pixel row. x = 30 hits the button and x = 100 the toggle beside it.
  click(30, 55);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(on);
  click(100, 55);
  EXPECT_TRUE(on);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace korva
