// The demo's sound as `korva run --audio-out` records it: the first track, the click of the scripted
// press, the two-second fade and the second track, found in the WAV file itself.
#include <cmath>
#include <fstream>

#include "engine/assets/AudioCodec.h"
#include "tests/tools/GameFixture.h"
#include "tools/lib/Runner.h"

namespace korva::test {
namespace {

// The root mean square of the left channel over [from, to) seconds.
float rms(const AudioData& a, double from, double to) {
  size_t lo = size_t(from * a.frequency), hi = size_t(to * a.frequency);
  double sum = 0;
  for (size_t i = lo; i < hi; ++i) sum += double(a.samples[2 * i]) * a.samples[2 * i];
  return float(std::sqrt(sum / double(hi - lo)));
}

TEST_F(GameTest, TheDemoRecordsItsMusicFadeAndClick) {
  tools::PackOptions o;
  o.project = KORVA_SOURCE_DIR "/examples/demo";
  o.out = packed.string();
  o.progress = [](const std::string&) {};
  tools::pack(o);
  tools::RunOptions run;
  run.game = packed.string();
  run.dataDir = data.string();
  run.dt = 0.02;
  run.frames = 500;
  run.audioOut = (root / "heard.wav").string();
  ASSERT_EQ(tools::runGame(run), 0) << allLogs();

  std::ifstream in(run.audioOut, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  AudioData heard;
  std::string error;
  ASSERT_TRUE(decodeWav(bytes, heard, error)) << error << " " << bytes.size();
  ASSERT_EQ(heard.channels, 2);
  ASSERT_EQ(heard.frequency, 48000);
  ASSERT_GT(heard.frames(), size_t(2.9 * 48000)) << bytes.size();  // every frame's sound, about three seconds

  float first = rms(heard, 0.1, 0.45);
  float second = rms(heard, 2.65, 2.9);
  EXPECT_GT(first, 0.1f);
  EXPECT_GT(second, 0.1f);
  EXPECT_GT(rms(heard, 0.5, 0.6), first * 1.3f);                  // the click over the music
  EXPECT_NEAR(rms(heard, 1.45, 1.55) / first, 0.5f, 0.1f);        // half way down the fade
  EXPECT_LT(rms(heard, 2.40, 2.48), first * 0.1f);                // nearly silent at its end
  EXPECT_FALSE(logged("error:")) << allLogs();
}

}  // namespace
}  // namespace korva::test
