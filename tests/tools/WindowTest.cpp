// Window mode under a virtual X server (Xvfb, started by the test): a real mouse click on the window
// presses the button there, the window shows the same frame as a headless run, and a recorded session
// replays headless to the same outcome.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "engine/core/InputScript.h"
#include "tests/support/Files.h"
#include "tests/tools/ScriptedInput.h"
#include "tests/support/Process.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/tools/WindowClose.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

const std::string kKorva = KORVA_BINARY_DIR "/korva";

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = windowTestsUnavailable(); !why.empty()) GTEST_SKIP() << why;
    dir = fs::path(::testing::TempDir()) / ("korva-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    xvfb = VirtualDisplay((dir / "xvfb.log").string());
    display = xvfb.display();
    ASSERT_FALSE(display.empty()) << readFile(dir / "xvfb.log");
    writeCanvasGame(dir, R"(
  local ok = GameObject.New("OK")
  ok:AddComponent("RectTransform")
  ok.transform:SetParent(canvas.transform, false)
  local image = ok:AddComponent("Image")
  image.color = Color.New(1, 0.5, 0, 1)
  ok:GetComponent("RectTransform").sizeDelta = Vector2.New(200, 80)
  ok:AddComponent("Button").onClick:AddListener(function() Debug.Log("clicked") end)
  -- Where the game sees the mouse, so the test presses only once the pointer has arrived.
  local lastX, lastY
  UpdateBeat:Add(function()
    local p = Input.mousePosition
    local x, y = math.floor(p.x + 0.5), math.floor(p.y + 0.5)
    if x ~= lastX or y ~= lastY then
      lastX, lastY = x, y
      Debug.Log(string.format("pointer at %d %d", x, y))
    end
  end)
  Debug.Log("ready")
)");
  }
  std::string xdotool(const std::string& args) {
    std::string out = (dir / "xdotool.txt").string();
    std::system(("DISPLAY=" + display + " xdotool " + args + " >'" + out + "' 2>&1").c_str());
    return readFile(out);
  }
  // Moves the pointer to (x, y) in the window and waits until the game logs it there ("pointer at", in
  // screen pixels, y up, on a screen `screenHeight` high), moving again while it has not arrived.
  bool pointTo(const fs::path& log, const std::string& window, int x, int y, int screenHeight);
  fs::path dir;
  std::string display;
  VirtualDisplay xvfb;
};


bool WindowTest::pointTo(const fs::path& log, const std::string& window, int x, int y, int screenHeight) {
  const std::string seen = "pointer at " + std::to_string(x) + " " + std::to_string(screenHeight - y);
  for (int attempt = 0; attempt < 40; ++attempt) {
    xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
    if (waitForText(log, seen, 50)) return true;
  }
  return false;
}

TEST_F(WindowTest, AClickOnTheWindowPressesTheButtonThere) {
  fs::path log = dir / "run.log";
  fs::path moves = dir / "moves.json";
  ChildProcess run({kKorva, "run", (dir / "game").string(), "--window", "--size", "540x960", "--data",
                    (dir / "data").string(), "--record", moves.string()},
                   log.string(), {"DISPLAY=" + display, "HOME=" + dir.string()});
  ASSERT_TRUE(waitForText(log, "ready")) << readFile(log);
  std::string window = xdotool("search --sync --name '^korva$'");
  ASSERT_FALSE(window.empty());
  window = window.substr(0, window.find('\n'));
  // A click away from the button first, then on its centre (the window's centre). Each press waits until
  // the game has seen the pointer arrive (window and screen are both 540x960; the screen's y points up), so
  // a window still being mapped, or a move not yet delivered, cannot send the press elsewhere.
  auto clickAt = [&](int x, int y) {
    ASSERT_TRUE(pointTo(log, window, x, y, 960)) << readFile(log) << xdotool("getmouselocation");
    xdotool("click 1");
  };
  clickAt(20, 20);
  clickAt(270, 480);
  EXPECT_TRUE(waitForText(log, "clicked")) << readFile(log) << xdotool("getmouselocation");
  // Ended as a user's Ctrl-C would (the recording test closes the window instead).
  ::kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.wait(std::chrono::seconds(20)), 143) << readFile(log);
  EXPECT_NE(readFile(log).find("korva: stopped after"), std::string::npos) << readFile(log);
  EXPECT_EQ(readFile(log).find("clicked") , readFile(log).rfind("clicked")) << "one click on the button";
  // The recording was written on the way out.
  EXPECT_NE(readFile(moves).find(R"("touch": "down", "id": 0, "x": 270, "y": 480})"), std::string::npos)
      << readFile(moves);
}

TEST_F(WindowTest, TheWindowShowsTheHeadlessFrame) {
  auto shot = [&](bool window, const std::string& name) {
    std::vector<std::string> args = {kKorva, "run", (dir / "game").string(), "--size", "540x960", "--dt", "0.02",
                                     "--frames", "5", "--screenshot", (dir / name).string(), "--data",
                                     (dir / "data").string()};
    if (window) args.push_back("--window");
    ChildProcess run(args, (dir / (name + ".log")).string(), {"DISPLAY=" + display, "HOME=" + dir.string()});
    return run.wait(std::chrono::seconds(30));
  };
  // A picture with nothing that reacts to the pointer, wherever the window system left it.
  writeCanvasGame(dir, R"(
  for i, c in ipairs({Color.New(1, 0.5, 0, 1), Color.New(0.2, 0.6, 1, 0.5)}) do
    local o = GameObject.New("Box" .. i)
    o:AddComponent("RectTransform")
    o.transform:SetParent(canvas.transform, false)
    o:AddComponent("Image").color = c
    local rt = o:GetComponent("RectTransform")
    rt.sizeDelta = Vector2.New(200, 120)
    rt.anchoredPosition = Vector2.New(i * 60 - 90, i * 50 - 75)
  end
)");
  ASSERT_EQ(shot(false, "headless.png"), 0) << readFile(dir / "headless.png.log");
  ASSERT_EQ(shot(true, "window.png"), 0) << readFile(dir / "window.png.log");
  std::string a = readFile(dir / "headless.png"), b = readFile(dir / "window.png");
  ImageData ia, ib;
  std::string error;
  ASSERT_TRUE(decodeImage({reinterpret_cast<const uint8_t*>(a.data()), a.size()}, ia, error)) << error;
  ASSERT_TRUE(decodeImage({reinterpret_cast<const uint8_t*>(b.data()), b.size()}, ib, error)) << error;
  ASSERT_EQ(ia.width, ib.width);
  ASSERT_EQ(ia.height, ib.height);
  ASSERT_EQ(ia.width, 540);
  int differing = 0;
  for (size_t i = 0; i < ia.pixels.size(); ++i) {
    auto& p = ia.pixels[i];
    auto& q = ib.pixels[i];
    if (std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

// The game's outcome in a log written with --log-time: the lines that matter, with their frame and time.
std::vector<std::string> outcome(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    size_t text = line.find("] ");
    if (text == std::string::npos) continue;
    std::string message = line.substr(text + 2);
    if (message.starts_with("clicked") || message.starts_with("released") || message.starts_with("korva: stopped"))
      lines.push_back(line);
  }
  return lines;
}

TEST_F(WindowTest, ARecordedSessionReplaysHeadlessToTheSameOutcome) {
  // A button in the middle and a vertical scroll view above it, which logs where its content is at
  // every release, with the screen size.
  writeCanvasGame(dir, R"(
  local ok = GameObject.New("OK")
  ok:AddComponent("RectTransform")
  ok.transform:SetParent(canvas.transform, false)
  ok:AddComponent("Image")
  ok:GetComponent("RectTransform").sizeDelta = Vector2.New(200, 80)
  ok:AddComponent("Button").onClick:AddListener(function() Debug.Log("clicked") end)
  local view = GameObject.New("View")
  view:AddComponent("RectTransform")
  view.transform:SetParent(canvas.transform, false)
  view:AddComponent("Image")
  local viewRect = view:GetComponent("RectTransform")
  viewRect.sizeDelta = Vector2.New(400, 200)
  viewRect.anchoredPosition = Vector2.New(0, 300)
  local c = GameObject.New("Content")
  c:AddComponent("RectTransform")
  c.transform:SetParent(view.transform, false)
  local content = c:GetComponent("RectTransform")
  content.sizeDelta = Vector2.New(400, 600)
  local scroll = view:AddComponent("ScrollRect")
  scroll.content = content
  scroll.viewport = viewRect
  scroll.horizontal = false
  scroll.inertia = false
  scroll.movementType = ScrollRect.MovementType.Unrestricted
  -- Where the game sees the mouse, so the test presses only once the pointer has arrived.
  local lastX, lastY
  UpdateBeat:Add(function()
    local p = Input.mousePosition
    local x, y = math.floor(p.x + 0.5), math.floor(p.y + 0.5)
    if x ~= lastX or y ~= lastY then
      lastX, lastY = x, y
      Debug.Log(string.format("pointer at %d %d", x, y))
    end
  end)
  local ups = 0
  UpdateBeat:Add(function()
    if Input.GetMouseButtonUp(0) then
      ups = ups + 1
      Debug.Log(string.format("released %d on %dx%d, content at %.2f %.2f", ups, Screen.width, Screen.height,
                              content.anchoredPosition.x, content.anchoredPosition.y))
    end
  end)
  Debug.Log("ready")
)");
  fs::path log = dir / "record.log", moves = dir / "moves.json";
  ChildProcess run({kKorva, "run", (dir / "game").string(), "--window", "--size", "540x960", "--record",
                    moves.string(), "--log-time", "--data", (dir / "data").string()},
                   log.string(), {"DISPLAY=" + display, "HOME=" + dir.string()});
  ASSERT_TRUE(waitForText(log, "ready")) << readFile(log);
  std::string window = xdotool("search --sync --name '^korva$'");
  ASSERT_FALSE(window.empty());
  window = window.substr(0, window.find('\n'));
  // A click on the button (the window's centre), then the window grows to 600x1000 and the scroll view
  // (now centred at 300, 200 in window points) is dragged down by 80 points in four moves. Every press,
  // move and release waits until the game has seen the pointer where it was sent.
  ASSERT_TRUE(pointTo(log, window, 270, 480, 960)) << readFile(log);
  xdotool("click 1");
  ASSERT_TRUE(waitForText(log, "released 1")) << readFile(log);
  xdotool("windowsize --sync " + window + " 600 1000");
  ASSERT_TRUE(pointTo(log, window, 300, 200, 1000)) << readFile(log);
  xdotool("mousedown 1");
  for (int y : {220, 240, 260, 280}) ASSERT_TRUE(pointTo(log, window, 300, y, 1000)) << readFile(log);
  xdotool("mouseup 1");
  ASSERT_TRUE(waitForText(log, "released 2")) << readFile(log);
  // The file on disk catches up while the game runs (what a crash would leave); then the window is
  // closed, as a window manager's close button does, which quits the game.
  EXPECT_TRUE(waitForText(moves, R"("touch": "up", "id": 0, "x": 300)")) << readFile(moves);
  std::string error;
  ASSERT_TRUE(askWindowToClose(display, std::stoul(window), error)) << error;
  ASSERT_EQ(run.wait(std::chrono::seconds(20)), 0) << readFile(log);
  EXPECT_NE(readFile(log).find("input events recorded to " + moves.string()), std::string::npos) << readFile(log);

  // The file holds what was sent, in screen pixels (y up) of the screen at the time.
  InputScript script = InputScript::load(moves.string());
  using Kind = InputScript::Event::Kind;
  std::vector<std::string> touches, screens;
  float lastMoveY = 1e9f;
  long lastFrame = 0, lastMoveFrame = -1;
  for (const InputScript::Event& e : script.events()) {
    EXPECT_GE(e.frame, lastFrame) << "frames in order";
    lastFrame = e.frame;
    if (e.kind == Kind::Screen) screens.push_back(std::to_string(int(e.value.x)) + "x" + std::to_string(int(e.value.y)));
    if (e.kind != Kind::Touch) continue;
    EXPECT_EQ(e.id, 0);
    if (e.phase == TouchPhase::Moved) {
      EXPECT_EQ(e.value.x, 300);
      EXPECT_LT(e.value.y, lastMoveY) << "the drag goes down the screen, and a frame's moves are one";
      EXPECT_NE(e.frame, lastMoveFrame) << "one move per frame";
      lastMoveY = e.value.y;
      lastMoveFrame = e.frame;
      continue;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s %g,%g", e.phase == TouchPhase::Began ? "down" : "up", e.value.x, e.value.y);
    touches.push_back(text);
  }
  EXPECT_EQ(touches, (std::vector<std::string>{"down 270,480", "up 270,480", "down 300,800", "up 300,720"}));
  EXPECT_EQ(lastMoveY, 720);
  EXPECT_EQ(screens, (std::vector<std::string>{"540x960", "600x1000"}));

  // The headless replay runs the recorded frames with their lengths: it clicks and drags in the same
  // frames, at the same game times, to the same place, and stops where the recording stopped.
  EXPECT_GE(script.frameTimes().size(), size_t(lastFrame)) << "a length for every frame up to the last event";
  fs::path replayLog = dir / "replay.log";
  ChildProcess replay({kKorva, "run", (dir / "game").string(), "--no-render", "--input", moves.string(),
                       "--log-time", "--data", (dir / "data2").string()},
                      replayLog.string(), {"HOME=" + dir.string()});
  ASSERT_EQ(replay.wait(std::chrono::seconds(30)), 0) << readFile(replayLog);
  std::vector<std::string> played = outcome(readFile(log)), replayed = outcome(readFile(replayLog));
  ASSERT_EQ(played.size(), 4u) << readFile(log);
  EXPECT_NE(played[1].find("released 1 on 540x960, content at 0.00 0.00"), std::string::npos) << played[1];
  EXPECT_NE(played[2].find("released 2 on 600x1000"), std::string::npos) << played[2];
  EXPECT_EQ(replayed, played) << readFile(replayLog);
}

TEST_F(WindowTest, TheBackQuoteKeyOpensTheLogConsole) {
  writeCanvasGame(dir, R"(
  local console = GameObject.New("Console"):AddComponent(Custom.Log.DebugerGUI)
  UpdateBeat:Add(function()
    console:Running()
    if console.visible then
      Debug.Log("console shown")
      Application.Quit(0)
    end
  end)
  Debug.Log("ready")
)");
  fs::path log = dir / "run.log";
  fs::path shot = dir / "console.png";
  ChildProcess run({kKorva, "run", (dir / "game").string(), "--window", "--size", "540x960", "--data",
                    (dir / "data").string(), "--screenshot", shot.string()},
                   log.string(), {"DISPLAY=" + display, "HOME=" + dir.string()});
  ASSERT_TRUE(waitForText(log, "ready")) << readFile(log);
  std::string window = xdotool("search --sync --name '^korva$'");
  ASSERT_FALSE(window.empty());
  window = window.substr(0, window.find('\n'));
  // The key goes to the focused window; pressed again while the game has not seen it yet.
  for (int attempt = 0; attempt < 40 && !waitForText(log, "console shown", 50); ++attempt) {
    xdotool("windowactivate --sync " + window);
    xdotool("key --window " + window + " grave");
  }
  ASSERT_TRUE(waitForText(log, "console shown")) << readFile(log);
  EXPECT_EQ(run.wait(std::chrono::seconds(20)), 0) << readFile(log);
  // The window drew the console in the frame it opened.
  std::string png = readFile(shot);
  ImageData img;
  std::string error;
  ASSERT_TRUE(decodeImage({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, img, error)) << error;
  Color32 title = img.pixels[size_t(959 - 30) * 540 + 270];
  EXPECT_TRUE(title.b > 100 && title.g > 50 && title.r < 70) << "the console's title strip";
}

}  // namespace
}  // namespace korva::test
