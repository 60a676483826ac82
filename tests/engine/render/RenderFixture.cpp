/*
 * Gives each drawing test a reset engine on a renderer that is started once and then shared by the
 * whole program. The constructor clears the settings and counters that outlive a test, and the
 * destructor undoes its hooks. A test fills a draw list with quads, covers them with commands, and
 * draws either through the player's full frame or through the renderer alone. The captured picture
 * is then checked pixel by pixel or against a stored reference, both with the same per-channel
 * comparison.
 */
#include "tests/engine/render/RenderFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Screen.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Shader.h"

namespace fs = std::filesystem;

namespace korva::test {

namespace {
// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folders are made first because an output stream does not create them.
void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
}  // namespace

RenderTest::RenderTest() {
  resetEngine();
  Log::setEcho(false);
  // Subscribed before the renderer starts, so errors logged during startup are kept too. The
  // lambda holds this, so the destructor has to unsubscribe it.
  m_logListener = Log::subscribe([this](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error || type == LogType::Exception) m_errors.push_back(message);
  });
  Screen::SetResolution(kWidth, kHeight);
  m_renderer = RenderSystem::current();
  if (!m_renderer) {
    std::string error;
    m_renderer = RenderSystem::startHeadless(error);
    if (!m_renderer) {
      // A constructor cannot skip its test, and the helpers dereference the renderer unchecked, so
      // the program stops here.
      ADD_FAILURE() << "no headless renderer: " << error;
      std::abort();
    }
  }
  RenderSystem::setUiLayerSource(nullptr);
  RenderSystem::markChanged();  // the last test may have drawn on the screen by hand
  Shader::setResolver(nullptr);
  // Totals start at zero, which lets tests compare them with absolute numbers.
  RenderStats::get().reset();
  m_player = std::make_unique<Player>(std::make_unique<ManualClock>());
}

RenderTest::~RenderTest() {
  RenderSystem::setUiLayerSource(nullptr);
  Shader::setResolver(nullptr);
  resetEngine();
  // Unsubscribed after the reset, so the listener still hears errors logged during it, and before
  // m_errors is destroyed.
  Log::unsubscribe(m_logListener);
  Log::setEcho(true);
}

void RenderTest::frames(int n) {
  for (int i = 0; i < n; ++i) m_player->step(1.0 / 60);
}

// Goes straight to the renderer: no player step runs, so no hooks or updates happen.
ImageData RenderTest::drawFrame() {
  m_renderer->renderFrame();
  return m_renderer->captureScreen();
}

Matrix4x4 RenderTest::screenOrtho() {
  return Matrix4x4::Ortho(0, float(kWidth), 0, float(kHeight), -1, 1);
}

void RenderTest::addQuad(DrawList& list, Rect r, Color32 color, Rect uv) {
  // Taken before the vertices are added, so the indices point at this quad: the second quad in a
  // list starts at 4 and gets 4, 5, 6, 6, 7, 4.
  auto base = uint32_t(list.vertices.size());
  list.vertices.push_back({{r.xMin(), r.yMin(), 0}, color, {uv.xMin(), uv.yMin()}, {}});
  list.vertices.push_back({{r.xMin(), r.yMax(), 0}, color, {uv.xMin(), uv.yMax()}, {}});
  list.vertices.push_back({{r.xMax(), r.yMax(), 0}, color, {uv.xMax(), uv.yMax()}, {}});
  list.vertices.push_back({{r.xMax(), r.yMin(), 0}, color, {uv.xMax(), uv.yMin()}, {}});
  for (uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) list.indices.push_back(base + i);
}

// Call it after adding the quads. With 18 indices in the list and one quad, the command starts at
// 12 and counts 6. Set fields through the returned reference before adding another command, as
// growing the vector can invalidate it.
DrawCommand& RenderTest::addCommand(DrawList& list, uint32_t quads) {
  DrawCommand cmd;
  cmd.indexCount = quads * 6;
  cmd.firstIndex = uint32_t(list.indices.size()) - cmd.indexCount;
  list.commands.push_back(cmd);
  return list.commands.back();
}

Color32 pixelAt(const ImageData& image, int x, int y) {
  return image.pixels.at(size_t(y) * size_t(image.width) + size_t(x));
}

bool near(Color32 a, Color32 b, int tolerance) {
  // The channels widen to int, so a difference can go below zero instead of wrapping.
  auto d = [&](int p, int q) { return std::abs(p - q) <= tolerance; };
  return d(a.r, b.r) && d(a.g, b.g) && d(a.b, b.b) && d(a.a, b.a);
}

void expectGolden(const ImageData& image, const std::string& name, int tolerance, const std::string& folder) {
  std::vector<uint8_t> png = encodePng(image.width, image.height, image.pixels);
  // Written before any comparison, so the picture is there to look at when the test fails.
  writeFile(fs::path(KORVA_BINARY_DIR) / "test-output" / "render" / (name + ".png"), png);
  fs::path golden = fs::path(KORVA_SOURCE_DIR) / folder / (name + ".png");
  // Being set is enough; the variable's value is not read.
  if (std::getenv("KORVA_UPDATE_GOLDEN")) {
    writeFile(golden, png);
    return;
  }
  ImageData ref;
  std::string error;
  std::vector<uint8_t> bytes = readFile(golden);
  // A missing reference arrives here as empty bytes. A failed ASSERT leaves only this function, so
  // the caller's own pixel checks still run.
  ASSERT_TRUE(decodeImage(bytes, ref, error))
      << golden << ": " << error << " (scripts/update-golden makes it)";
  ASSERT_EQ(ref.width, image.width) << name;
  ASSERT_EQ(ref.height, image.height) << name;
  size_t bad = 0, first = 0;
  for (size_t i = 0; i < ref.pixels.size(); ++i)
    if (!near(ref.pixels[i], image.pixels[i], tolerance) && bad++ == 0) first = i;
  // The flat index is turned back into x and y: in a picture 64 wide, index 70 is (6, 1).
  EXPECT_EQ(bad, 0u) << name << ": " << bad << " pixels differ; first at (" << first % size_t(image.width)
                     << ", " << first / size_t(image.width) << ")";
}

}  // namespace korva::test
