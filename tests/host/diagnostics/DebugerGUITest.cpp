// The on-screen log console, collected and drawn for real: messages from the engine log (also from worker
// threads), trimming, and screenshots of the window driven by simulated keys and touches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/frame/Player.h"
#include "engine/core/Screen.h"
#include "engine/gui/GuiSystem.h"
#include "engine/render/RenderSystem.h"
#include "host/diagnostics/DebugerGUI.h"

namespace korva::host {
namespace {

namespace fs = std::filesystem;

// Calls Running every frame, as a game's script does.
class ConsoleDriver : public Behaviour {
  KORVA_OBJECT(ConsoleDriver, Behaviour)
 public:
  DebugerGUI* console = nullptr;
  void Update() override { console->Running(); }
};

// A text pixel of the list: a strong colour, or white.
bool isText(Color32 c) {
  int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  return hi - lo > 120 || lo > 200;
}
bool isGreen(Color32 c) { return c.g > 200 && c.r < 80 && c.b < 80; }
bool isYellow(Color32 c) { return c.r > 200 && c.g > 180 && c.b < 80; }
bool isRed(Color32 c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool isMagenta(Color32 c) { return c.r > 200 && c.b > 200 && c.g < 60; }
bool isWhite(Color32 c) { return c.r > 220 && c.g > 220 && c.b > 220; }

// A console on an object of its own, driven every frame, in a fresh engine.
class ConsoleFixture : public ::testing::Test {
 protected:
  static constexpr int kW = 400, kH = 600;

  void SetUp() override {
    resetEngine();
    Log::setEcho(false);
    Screen::SetResolution(kW, kH);
    player = std::make_unique<Player>(std::make_unique<ManualClock>());
    GameObject* go = GameObject::Create("Console");
    console = go->AddComponent<DebugerGUI>();
    go->AddComponent<ConsoleDriver>()->console = console;
    console->restrictLogCount = false;
  }
  void TearDown() override {
    player.reset();
    resetEngine();
    Log::setEcho(true);
  }

  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) player->step(1.0 / 60);
  }

  std::unique_ptr<Player> player;
  DebugerGUI* console = nullptr;
};

// The same, drawn headless: screenshots of what the window shows.
class ConsoleTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    if (!RenderSystem::current()) {
      std::string error;
      ASSERT_NE(RenderSystem::startHeadless(error), nullptr) << error;
    }
    ConsoleFixture::SetUp();
  }

  // A tap at a point of the picture (x from the left, y from the top): down in one frame, up in the next.
  void tap(float x, float y) {
    Input::simulateTouch(0, {x, float(kH) - y}, TouchPhase::Began);
    frames();
    Input::simulateTouch(0, {x, float(kH) - y}, TouchPhase::Ended);
    frames(2);
  }
  // The screen as last drawn, also written to the test output folder to look at.
  ImageData shot(const std::string& name) {
    ImageData img = RenderSystem::current()->captureScreen();
    fs::path dir = fs::path(KORVA_BINARY_DIR) / "test-output" / "console";
    fs::create_directories(dir);
    std::vector<uint8_t> png = encodePng(img.width, img.height, img.pixels);
    std::ofstream(dir / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return img;
  }
  static Color32 at(const ImageData& img, int x, int yFromTop) {
    return img.pixels[size_t(img.height - 1 - yFromTop) * size_t(img.width) + size_t(x)];
  }
  // Pixels of the list (the window's content left of its scroll bar) that pass a test.
  static int count(const ImageData& img, bool (*test)(Color32)) {
    int n = 0;
    for (int y = 45; y < kH - 80; ++y)
      for (int x = 25; x < kW - 80; ++x) n += test(at(img, x, y));
    return n;
  }
  // Lines of text in the list: bands of rows with coloured pixels.
  static int textLines(const ImageData& img) {
    int lines = 0;
    bool inLine = false;
    for (int y = 45; y < kH - 80; ++y) {
      bool any = false;
      for (int x = 25; x < kW - 80 && !any; ++x) any = isText(at(img, x, y));
      lines += any && !inLine;
      inLine = any;
    }
    return lines;
  }
  // The title strip shows (the focused title bar's blue).
  static bool windowShown(const ImageData& img, int x = 200, int y = 30) {
    Color32 c = at(img, x, y);
    return c.b > 100 && c.g > 50 && c.r < 70;
  }
  // The toolbar's controls along a row below their labels, left to right: [first x, last x] of each fill.
  static constexpr int kToolbarRow = kH - 34;
  static std::vector<std::pair<int, int>> toolbar(const ImageData& img) {
    std::vector<std::pair<int, int>> runs;
    int y = kToolbarRow;
    for (int x = 20; x < kW - 20; ++x) {
      Color32 c = at(img, x, y);
      bool fill = c.b > 55 && c.g < 30 && c.r < 60;
      if (fill && (runs.empty() || runs.back().second != x - 1))
        runs.push_back({x, x});
      else if (fill)
        runs.back().second = x;
    }
    return runs;
  }
  void tapToolbar(size_t index) {
    auto runs = toolbar(shot("toolbar"));
    ASSERT_GT(runs.size(), index) << "the toolbar's controls are not where they should be";
    tap(float(runs[index].first + runs[index].second) / 2, float(kToolbarRow));
  }
};

using ConsoleThreads = ConsoleFixture;

TEST_F(ConsoleFixture, StoresSizeTaggedMessagesAndTrimsTheOldestAtTheLimit) {
  Log::warning("careful", "at Game.lua:3");
  ASSERT_EQ(console->logs().size(), 1u);
  EXPECT_EQ(console->logs()[0].message, "<size=30>careful</size>");
  EXPECT_EQ(console->logs()[0].stackTrace, "<size=30>at Game.lua:3</size>");
  EXPECT_EQ(console->logs()[0].type, LogType::Warning);
  console->FontSize = 30.5f;
  Log::info("x");
  EXPECT_EQ(console->logs()[1].message, "<size=30.5>x</size>");

  console->Clear();
  console->restrictLogCount = true;
  for (int i = 1; i <= 1001; ++i) Log::info(std::to_string(i));
  ASSERT_EQ(console->logs().size(), 1000u);
  EXPECT_EQ(console->logs().front().message, "<size=30.5>2</size>") << "the 1001st removed the oldest";
  EXPECT_EQ(console->logs().back().message, "<size=30.5>1001</size>");
  console->maxLogs = 10;
  Log::info("last");
  EXPECT_EQ(console->logs().size(), 10u);

  // Disabled, it hears nothing; hidden, it still collects.
  console->setEnabled(false);
  Log::info("unheard");
  EXPECT_EQ(console->logs().back().message, "<size=30.5>last</size>");
  console->setEnabled(true);
  EXPECT_FALSE(console->visible);
  Log::info("heard");
  EXPECT_EQ(console->logs().back().message, "<size=30.5>heard</size>");
}

TEST_F(ConsoleThreads, MessagesFromWorkerThreadsArriveOnceEachInTheirThreadsOrder) {
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) Log::info(std::to_string(t) + " " + std::to_string(i));
    });
  // Main-thread work meanwhile: frames drain the queue while the workers log.
  for (int i = 0; i < 20; ++i) frames();
  for (auto& w : workers) w.join();
  for (int i = 0; i < 100 && console->logs().size() < size_t(kThreads * kEach); ++i) frames();
  ASSERT_EQ(console->logs().size(), size_t(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const auto& log : console->logs()) {
    int t = 0, i = 0;
    ASSERT_EQ(std::sscanf(log.message.c_str(), "<size=30>%d %d</size>", &t, &i), 2) << log.message;
    ASSERT_EQ(i, next[size_t(t)]) << "thread " << t << " out of order or twice";
    ++next[size_t(t)];
  }
  EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}

TEST_F(ConsoleTest, TheToggleKeyThreeFingersAndAShakeOpenTheWindow) {
  frames();
  EXPECT_FALSE(windowShown(shot("closed")));
  Input::simulateKey(KeyCode::BackQuote, true);
  frames(2);
  EXPECT_TRUE(console->visible);
  EXPECT_TRUE(windowShown(shot("key-opened")));
  Input::simulateKey(KeyCode::BackQuote, false);
  frames();
  Input::simulateKey(KeyCode::BackQuote, true);
  frames(2);
  EXPECT_FALSE(console->visible) << "the key flips the window";
  EXPECT_FALSE(windowShown(shot("key-closed")));

  // Two fingers do nothing; the third opens it, and lifting them leaves it open.
  Input::simulateTouch(1, {100, 100}, TouchPhase::Began);
  Input::simulateTouch(2, {150, 100}, TouchPhase::Began);
  frames(2);
  EXPECT_FALSE(console->visible);
  Input::simulateTouch(3, {200, 100}, TouchPhase::Began);
  frames(2);
  EXPECT_TRUE(console->visible);
  for (int id = 1; id <= 3; ++id) Input::simulateTouch(id, {100, 100}, TouchPhase::Ended);
  frames(2);
  EXPECT_TRUE(windowShown(shot("touch-opened")));

  console->visible = false;
  Input::setAcceleration({0, -1, 0});
  frames(2);
  EXPECT_FALSE(console->visible) << "resting in the hand is no shake";
  Input::setAcceleration({8, 6, 1});
  frames(2);
  EXPECT_TRUE(console->visible) << "a shake past shakeAcceleration (g squared) opens it";
  console->visible = false;
  console->shakeToOpen = false;
  frames(2);
  EXPECT_FALSE(console->visible);
}

TEST_F(ConsoleTest, MessagesShowInTheirKindsColoursAndTheStackButtonAddsTheirStackTraces) {
  console->visible = true;
  Log::info("info line", "at Info.lua:1\nat Main.lua:2");
  Log::warning("warning line", "at Warn.lua:3");
  Log::error("error line 错误", "at Error.lua:4");
  Log::exception("exception line", "at Throw.lua:5");
  Log::assertion("assert line", "at Check.lua:6");
  frames(2);
  ImageData plain = shot("colours");
  EXPECT_GT(count(plain, isGreen), 100);
  EXPECT_GT(count(plain, isYellow), 100);
  EXPECT_GT(count(plain, isRed), 100);
  EXPECT_GT(count(plain, isMagenta), 100);
  EXPECT_GT(count(plain, isWhite), 100);
  int lines = textLines(plain);
  EXPECT_EQ(lines, 5);

  tapToolbar(1);
  EXPECT_TRUE(console->StackLog);
  ImageData stacks = shot("stack-on");
  EXPECT_EQ(textLines(stacks), lines + 6) << "a stack label under each message (the first has two lines)";
  EXPECT_GT(count(stacks, isYellow), count(plain, isYellow) * 3 / 2) << "stack labels take their message's colour";
  tapToolbar(1);
  EXPECT_FALSE(console->StackLog);
  EXPECT_EQ(textLines(shot("stack-off")), lines);
}

TEST_F(ConsoleTest, CollapseHidesRepeatsClearEmptiesTheListAndCloseKeepsIt) {
  console->visible = true;
  for (const char* m : {"A", "A", "B", "A"}) Log::info(m);
  frames(2);
  EXPECT_EQ(textLines(shot("repeats")), 4);
  tapToolbar(3);
  EXPECT_TRUE(console->collapse);
  EXPECT_EQ(textLines(shot("collapsed")), 3) << "A, A, B, A shows A, B, A";

  // The first message shows even when it repeats one trimmed away.
  console->Clear();
  console->restrictLogCount = true;
  console->maxLogs = 2;
  for (const char* m : {"X", "X", "Y"}) Log::info(m);
  frames(2);
  ASSERT_EQ(console->logs().size(), 2u);
  EXPECT_EQ(textLines(shot("trimmed-collapsed")), 2) << "X (repeating the X trimmed away), Y";

  tapToolbar(2);  // Close
  EXPECT_FALSE(console->visible);
  EXPECT_FALSE(windowShown(shot("closed")));
  EXPECT_EQ(console->logs().size(), 2u) << "closing keeps the messages";
  console->visible = true;
  frames(2);
  tapToolbar(0);  // Clear
  EXPECT_TRUE(console->logs().empty());
  EXPECT_EQ(textLines(shot("cleared")), 0);
  EXPECT_TRUE(console->visible);
}

TEST_F(ConsoleTest, ADragOnTheTitleStripMovesTheWindow) {
  console->visible = true;
  Log::info("drag me");
  frames(2);
  Rect before = console->windowRect;
  auto touch = [&](float x, float y, TouchPhase phase) {
    Input::simulateTouch(0, {x, float(kH) - y}, phase);
    frames();
  };
  touch(150, 30, TouchPhase::Began);
  touch(170, 60, TouchPhase::Moved);
  touch(200, 130, TouchPhase::Moved);
  touch(200, 130, TouchPhase::Ended);
  frames();
  EXPECT_FLOAT_EQ(console->windowRect.x, before.x + 50);
  EXPECT_FLOAT_EQ(console->windowRect.y, before.y + 100);
  ImageData img = shot("dragged");
  EXPECT_FALSE(windowShown(img, 40, 30));
  EXPECT_TRUE(windowShown(img, 100, 130));

  // A drag on the list scrolls it instead.
  console->windowRect = before;
  for (int i = 0; i < 60; ++i) Log::info("row " + std::to_string(i));
  frames(2);
  touch(150, 300, TouchPhase::Began);
  touch(150, 250, TouchPhase::Moved);
  touch(150, 200, TouchPhase::Moved);
  touch(150, 200, TouchPhase::Ended);
  EXPECT_EQ(console->windowRect.y, before.y);
  EXPECT_FLOAT_EQ(console->scrollPosition.y, 100);
}

TEST_F(ConsoleTest, AHundredThousandMessagesDrawTheSameRowsAsAThousand) {
  // The same last thousand messages, behind 99,000 others in the big console.
  GameObject* go = GameObject::Create("Small");
  DebugerGUI* small = go->AddComponent<DebugerGUI>();
  small->restrictLogCount = false;
  small->setEnabled(false);
  for (int i = 0; i < 100000; ++i) {
    std::string m = "message " + std::to_string(i);
    LogType type = i % 3 == 0 ? LogType::Warning : i % 3 == 1 ? LogType::Error : LogType::Log;
    console->HandleLog(m, "", type);
    if (i >= 99000) small->HandleLog(m, "", type);
  }
  small->setEnabled(true);
  // Each scrolled to its end once it has laid its rows out (the view stops at the last row).
  auto showEnd = [&](DebugerGUI* c, const std::string& name) {
    c->visible = true;
    frames(2);
    c->scrollPosition = {0, 1e9f};
    frames(3);
    return shot(name);
  };
  small->gameObject()->SetActive(false);
  ImageData big = showEnd(console, "hundred-thousand");
  console->gameObject()->SetActive(false);
  small->gameObject()->SetActive(true);
  ImageData few = showEnd(small, "thousand");
  int differing = 0;
  for (int y = 45; y < kH - 80; ++y)
    for (int x = 25; x < kW - 80; ++x) differing += !(at(big, x, y) == at(few, x, y));
  EXPECT_EQ(differing, 0) << "the bottom of both lists shows the same rows in the same colours";
  EXPECT_GT(count(few, isYellow), 100);
  EXPECT_GT(count(few, isRed), 100);
  EXPECT_GT(count(few, isGreen), 100);
}

}  // namespace
}  // namespace korva::host
