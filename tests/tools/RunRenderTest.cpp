// `korva run` drawing a packed game headless: screenshots at a size and frame, stats, --no-render, and
// a shader asset found by its path.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/assets/ImageCodec.h"
#include "tests/support/Process.h"
#include "tests/tools/GameFixture.h"

namespace korva::test {
namespace {

// Runs the built korva program as a child process on a small packed game and judges it by its exit
// code, its output and the image it writes. The fixture packs the game for each test, and korva()
// puts the common arguments before those of the test. output() reads the log file anew at each
// call, so it has to follow the run it describes. The tests tell apart 0 for a run that worked, 1
// for a run that failed and 2 for a size that is refused.
const std::string kKorva = KORVA_BINARY_DIR "/korva";

class RunRenderTest : public GameTest {
 public:
  // The script and the shader must be written before pack(), which builds the game from the
  // project folder. The script quits with 3 if the shader is not found by its path, so an exit
  // code of 0 also proves that lookup.
  RunRenderTest() {
    script("Update/LuaGame", R"lua(
      LuaGame = {}
      function LuaGame.Start()
        local cam = GameObject.New('cam'):AddComponent(Camera)
        cam.backgroundColor = Color.New(1, 0.5, 0, 1)
        if not Shader.Find('assets/shaders/tint') then Application.Quit(3) end
      end
      function LuaGame.Destroy() end
    )lua");
    write(project / "assets" / "shaders" / "tint.shader",
          "@property _Tint color 1 0 0 1\n@vertex\nvoid main() { gl_Position = vec4(0.0); }\n"
          "@fragment\nprecision highp float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    pack();
  }
  // Runs korva with the packed game and arguments (and extra environment); the output lands in run.log.
  int korva(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    // The fixed step of 0.02 keeps game time independent of how fast the machine draws.
    args.insert(args.begin(), {kKorva, "run", packed.string(), "--data", data.string(), "--dt", "0.02"});
    ChildProcess child(args, (root / "run.log").string(), env);
    return child.wait(std::chrono::seconds(60));
  }
  std::string output() {
    std::ifstream in(root / "run.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(RunRenderTest, WritesTheScreenAtTheSizeAndFrameAsked) {
  std::string shot = (root / "shot.png").string();
  ASSERT_EQ(
      korva({"--frames", "4", "--size", "48x32", "--screenshot", shot, "--screenshot-frame", "2", "--stats"}),
      0)
      << output();
  std::ifstream in(shot, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ImageData img;
  std::string error;
  ASSERT_TRUE(decodeImage(bytes, img, error)) << error;
  EXPECT_EQ(img.width, 48);
  EXPECT_EQ(img.height, 32);
  // Column 10 of row 10 is index 10 * 48 + 10 = 490. The game draws no objects, so this pixel
  // shows the camera's background colour.
  Color32 c = img.pixels[size_t(10) * 48 + 10];
  EXPECT_EQ(c.r, 255);
  // The green part 0.5 scales to 127.5, so the tolerance of 1 allows either rounding.
  EXPECT_NEAR(c.g, 128, 1);
  EXPECT_EQ(c.b, 0);
  EXPECT_NE(output().find("screenshot of frame 2 written to " + shot), std::string::npos) << output();
  EXPECT_NE(output().find("render stats over 4 frames, per frame: draw calls"), std::string::npos)
      << output();
}

TEST_F(RunRenderTest, RunsWithoutDrawingAndRejectsBadRequests) {
  EXPECT_EQ(korva({"--frames", "2", "--no-render", "--stats"}), 0) << output();
  EXPECT_NE(output().find("render stats over 2 frames, per frame: draw calls 0.0 (max 0)"), std::string::npos)
      << output();
  EXPECT_EQ(korva({"--frames", "2", "--no-render", "--screenshot", (root / "x.png").string()}), 1);
  EXPECT_NE(output().find("--screenshot needs drawing"), std::string::npos) << output();
  // A zero width, a missing height, a width of 9000 and letters in place of numbers are each
  // refused with 2, not with the 1 of a failed run.
  for (const char* size : {"0x10", "48", "9000x10", "axb"}) EXPECT_EQ(korva({"--size", size}), 2) << size;
  // Frame 5 never comes in a run of 2 frames, so the missing screenshot turns the run into a
  // failure.
  EXPECT_EQ(korva({"--frames", "2", "--screenshot", (root / "late.png").string(), "--screenshot-frame", "5"}),
            1);
  EXPECT_NE(output().find("the run ended before frame 5"), std::string::npos) << output();
  EXPECT_EQ(korva({"--frames", "1", "--screenshot", (root / "no-such-folder" / "x.png").string()}), 1);
  EXPECT_NE(output().find("Failed to write screenshot"), std::string::npos) << output();
}

// A UI component added by a script to a bare object gives it a rectangle, so it lays out and draws; the
// screenshots of two frames show it before and after the script recolours it.
TEST_F(RunRenderTest, AUiComponentAddedToABareObjectDraws) {
  script("Update/LuaGame", R"lua(
    LuaGame = {}
    function LuaGame.Start()
      local canvas = GameObject.New('Canvas')
      canvas:AddComponent(Canvas)
      local box = GameObject.New('Box')
      local image = box:AddComponent(Image)
      box.transform:SetParent(canvas.transform, false)
      box:GetComponent(RectTransform).sizeDelta = Vector2.New(20, 20)
      image.color = Color.New(0, 1, 0, 1)
      UpdateBeat:Add(function() if Time.frameCount == 3 then image.color = Color.New(0, 0, 1, 1) end end)
    end
    function LuaGame.Destroy() end
  )lua");
  pack();
  std::string early = (root / "early.png").string(), late = (root / "late.png").string();
  ASSERT_EQ(korva({"--frames", "4", "--size", "48x32", "--screenshot-at", "2=" + early, "--screenshot-at", "4=" + late}),
            0)
      << output();
  auto pixelAt = [](const std::string& file, int x, int y) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ImageData img;
    std::string error;
    EXPECT_TRUE(decodeImage(bytes, img, error)) << error;
    return img.pixels.empty() ? Color32{} : img.pixels[size_t(y) * size_t(img.width) + size_t(x)];
  };
  EXPECT_EQ(pixelAt(early, 24, 16), (Color32{0, 255, 0, 255})) << "the box at the screen's centre";
  EXPECT_EQ(pixelAt(late, 24, 16), (Color32{0, 0, 255, 255}));
  EXPECT_NE(pixelAt(early, 2, 2), (Color32{0, 255, 0, 255})) << "and only there";
}

// Without a usable EGL driver the run stops at once with one line naming what is missing.
TEST_F(RunRenderTest, AMissingDriverIsOneClearErrorAndNoRenderStillPlays) {
  // Points the EGL loader at a vendor file that does not exist, so no driver is found even on a
  // machine that has one.
  const std::vector<std::string> noVendor = {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"};
  EXPECT_EQ(korva({"--frames", "2"}, noVendor), 1);
  EXPECT_NE(output().find("korva run: Failed to start the renderer: EGL has no surfaceless platform"),
            std::string::npos)
      << output();
  EXPECT_NE(output().find("run with --no-render to play without drawing"), std::string::npos);
  EXPECT_EQ(korva({"--frames", "2", "--no-render"}, noVendor), 0) << output();
}

}  // namespace
}  // namespace korva::test
