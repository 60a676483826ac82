#pragma once
// Engine tests that draw: a fresh engine per test on one headless GL context per test program, a small
// screen, helpers that build draw lists, and golden-image comparison with a per-channel tolerance.
//
// The reference pictures live in tests/engine/render/golden/. After a reviewed change to what is drawn,
// refresh them with scripts/update-golden (it runs these tests with KORVA_UPDATE_GOLDEN=1, which writes
// the references instead of comparing). Every run also writes what it drew to
// <build>/test-output/render/<name>.png, to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"

namespace korva::test {

class RenderTest : public ::testing::Test {
 public:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 64;

  RenderTest();
  ~RenderTest() override;

  // The renderer (started once for the test program).
  RenderSystem& renderer() { return *m_renderer; }
  // Runs n frames through the player (the render step included).
  void frames(int n);
  // Draws one frame and reads the screen back.
  ImageData drawFrame();
  // Log errors seen during the test.
  const std::vector<std::string>& errors() const { return m_errors; }

  // Pixels to clip space for a kWidth x kHeight overlay.
  static Matrix4x4 screenOrtho();
  // Appends an axis-aligned quad (x0, y0)-(x1, y1) with uv 0..1 and one colour; returns its index range.
  static void addQuad(DrawList& list, Rect r, Color32 color, Rect uv = {0, 0, 1, 1});
  // A command over the last `quads` quads added to the list.
  static DrawCommand& addCommand(DrawList& list, uint32_t quads);

 private:
  RenderSystem* m_renderer = nullptr;
  std::unique_ptr<Player> m_player;
  int m_logListener = 0;
  std::vector<std::string> m_errors;
};

// Compares a picture with golden/<name>.png (each channel within `tolerance`); writes the picture to
// the test output folder, and to the golden folder when KORVA_UPDATE_GOLDEN is set. `folder` is the
// golden folder's path in the source tree.
void expectGolden(const ImageData& image, const std::string& name, int tolerance = 3,
                  const std::string& folder = "tests/engine/render/golden");
// The colour at a pixel (x from the left, y from the bottom).
Color32 pixelAt(const ImageData& image, int x, int y);
// True when two colours differ by at most `tolerance` in every channel.
bool near(Color32 a, Color32 b, int tolerance = 3);

}  // namespace korva::test
