// Presses on a linked text that a script made, in a packed game run by the real korva command with
// scripted input: a press in a link's box calls the script back with its name, a press beside it does
// not, a wrapped link answers on each of its lines, new text moves the boxes, and an inline image whose
// sprite the loader cannot find is no trouble.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/core/Screen.h"
#include "engine/frame/Player.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/graphics/LinkImageText.h"
#include "tests/support/Files.h"
#include "tests/tools/ScriptedInput.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFirst =
    "<a href=first>First</a> words <quad name=nothing size=40 width=1 /> and <a href=long>a link that wraps "
    "onto the next line</a>.";
constexpr const char* kSecond = "Plain words before <a href=second>Second</a>";

// The link boxes of the text as the game lays it out (the same default font, size and rect), in screen
// pixels of the 1080 x 1920 screen whose centre is the text's centre.
std::vector<std::vector<Rect>> boxesOf(const char* s) {
  resetEngine();
  Canvas* canvas = makeCanvas(1080, 1920);
  auto* t = makeChild<host::LinkImageText>(canvas, {0, 0, 600, 400});
  host::LinkImageText::setFunLoadSprite([](std::string) { return nullptr; });
  t->setFontSize(40);
  t->setText(s);
  t->Rebuild();
  std::vector<std::vector<Rect>> out;
  for (const auto& info : t->hrefInfos()) {
    out.emplace_back();
    for (Rect r : info.boxes) out.back().push_back({r.x + 540, r.y + 960, r.width, r.height});
  }
  host::LinkImageText::setFunLoadSprite({});
  resetEngine();
  return out;
}

std::string tap(int frame, Vector2 p) {
  std::ostringstream o;
  o << R"({"frame": )" << frame << R"(, "touch": "down", "x": )" << p.x << R"(, "y": )" << p.y << "}, "
    << R"({"frame": )" << frame + 1 << R"(, "touch": "up", "x": )" << p.x << R"(, "y": )" << p.y << "}";
  return o.str();
}

Vector2 centre(Rect r) {
  return {r.x + r.width / 2, r.y + r.height / 2};
}

TEST(LinkClickRunTest, PressesOnLinksCallTheScriptWithTheirNames) {
  auto first = boxesOf(kFirst), second = boxesOf(kSecond);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(first[0].size(), 1u);
  ASSERT_EQ(first[1].size(), 2u) << "the long link wraps onto a second line";
  ASSERT_EQ(second.size(), 1u);

  fs::path dir = fs::path(::testing::TempDir()) / ("korva-link-click-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  writeCanvasGame(dir, std::string(R"(
  LinkImageText.funLoadSprite = function(name) Debug.Log("load sprite " .. name) return nil end
  local go = GameObject.New("Links")
  go:AddComponent("RectTransform").sizeDelta = Vector2.New(600, 400)
  go.transform:SetParent(canvas.transform, false)
  local t = go:AddComponent(LinkImageText)
  t.fontSize = 40
  t.text = ")") + kFirst + R"("
  t.onHrefClick = HrefClickEvent(function(name) Debug.Log("href " .. name .. " at frame " .. Time.frameCount) end)
  UpdateBeat:Add(function()
    if Time.frameCount == 12 then t.text = ")" +
                           kSecond + R"(" end
  end)
)");
  Rect onlyFirst = first[0][0];
  std::string events = "{\"events\": [" + tap(3, centre(onlyFirst)) + ", " +
                       tap(5, {onlyFirst.xMax() + 4, onlyFirst.yMin() - 60}) + ", " +  // plain text below
                       tap(7, centre(first[1][0])) + ", " + tap(9, centre(first[1][1])) + ", " +
                       tap(13, centre(onlyFirst)) + ", " + tap(15, centre(second[0][0])) + "]}";
  writeFile(dir / "taps.json", events);
  std::string log = (dir / "run.log").string();
  std::string cmd = "HOME='" + dir.string() + "' XDG_DATA_HOME= '" KORVA_BINARY_DIR "/korva' run '" +
                    (dir / "game").string() + "' --no-render --dt 0.02 --frames 18 --strict --input '" +
                    (dir / "taps.json").string() + "' >'" + log + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << readFile(log);
  std::string text = readFile(log);
  EXPECT_NE(text.find("load sprite nothing"), std::string::npos) << text;
  EXPECT_NE(text.find("href first at frame 4"), std::string::npos) << text;
  EXPECT_EQ(text.find("at frame 6"), std::string::npos) << "beside a link: " << text;
  EXPECT_NE(text.find("href long at frame 8"), std::string::npos) << text;
  EXPECT_NE(text.find("href long at frame 10"), std::string::npos) << "the link's second line: " << text;
  EXPECT_EQ(text.find("at frame 14"), std::string::npos) << "the old box is gone: " << text;
  EXPECT_NE(text.find("href second at frame 16"), std::string::npos) << text;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korva::test
