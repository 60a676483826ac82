// Streamed Ogg Vorbis music: the stream gives the decoder's samples, plays, loops and seeks on a
// source from a bundle file; damaged sound files are errors naming the asset.
#include <gtest/gtest.h>

#include "engine/assets/AssetDecoders.h"
#include "engine/assets/AudioCodec.h"
#include "engine/audio/AudioSource.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/GameObject.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/engine/bundle/BundleTestSupport.h"

namespace korva::test {
namespace {

// The tests below rely on this fixture being stereo at 48000 Hz and 72000 frames long, which is
// 1.5 s.
std::vector<uint8_t> musicOgg() {
  return readBytes(std::string(KORVA_SOURCE_DIR) + "/tests/engine/audio/fixtures/music.ogg");
}

// Decodes in one go, as the reference the streamed samples are compared with. It uses EXPECT
// because a gtest ASSERT can't return from a function that has a value to give back.
AudioData decodeWhole(const std::vector<uint8_t>& ogg) {
  AudioData whole;
  std::string error;
  EXPECT_TRUE(decodeOgg(ogg, whole, error)) << error;
  return whole;
}

TEST(AudioStreamCodecTest, StreamGivesTheDecodersSamplesAndSeeks) {
  auto ogg = musicOgg();
  ASSERT_FALSE(ogg.empty());
  AudioData whole = decodeWhole(ogg);
  std::string error;
  auto stream = openOggStream(memorySource(ogg), error);
  ASSERT_TRUE(stream) << error;
  EXPECT_EQ(stream->channels(), 2);
  EXPECT_EQ(stream->frequency(), 48000);
  EXPECT_EQ(size_t(stream->frames()), whole.frames());
  std::vector<float> got;
  // Room for 777 stereo frames. 72000 is not a multiple of 777, so the last read is a short one:
  // 92 full chunks give 71484 frames and 516 remain.
  std::vector<float> chunk(2 * 777);
  // read counts frames, not floats, so 2 * n values are kept and the stale tail of a short chunk
  // is left out.
  for (int n; (n = stream->read(chunk.data(), 777)) > 0;) got.insert(got.end(), chunk.begin(), chunk.begin() + 2 * n);
  ASSERT_EQ(got.size(), whole.samples.size());
  EXPECT_EQ(got, whole.samples);
  // seek takes a frame, while whole.samples is interleaved: frame 36000 starts at index 72000, and
  // the right sample of the tenth frame is at 72019.
  ASSERT_TRUE(stream->seek(36000));
  ASSERT_EQ(stream->read(chunk.data(), 10), 10);
  EXPECT_NEAR(chunk[0], whole.samples[72000], 1e-5);
  EXPECT_NEAR(chunk[19], whole.samples[72019], 1e-5);
}

TEST(AudioStreamCodecTest, DamagedHeadersAreRefused) {
  auto ogg = musicOgg();
  std::string error;
  std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + 60);
  EXPECT_FALSE(openOggStream(memorySource(cut), error));
  EXPECT_FALSE(error.empty());
  std::vector<uint8_t> garbage = ogg;
  // XOR with a non-zero value changes each byte it touches, whatever the file holds; the first 28
  // bytes stay as they were.
  for (size_t i = 28; i < 200 && i < garbage.size(); ++i) garbage[i] ^= 0x5a;
  // Without this, the message of the cut file would satisfy the last check.
  error.clear();
  EXPECT_FALSE(openOggStream(memorySource(garbage), error));
  EXPECT_FALSE(error.empty());
}

TEST(AudioStreamCodecTest, FilesTheFuzzerFoundAreRefusedWithoutHarm) {
  // Comment lengths that wrap around, lists that can't be allocated, setups that leak: each one a file.
  const std::string corpus = std::string(KORVA_SOURCE_DIR) + "/fuzz/corpus/bundle/";
  for (const char* name : {"vorbis-stream-comment-wrap", "vorbis-huge-comment", "vorbis-comment-list-null",
                           "vorbis-setup-leak", "vorbis-unfilled-comments"}) {
    auto bytes = readBytes(corpus + name);
    ASSERT_FALSE(bytes.empty()) << name;
    std::string error;
    // Both outcomes pass: the file is refused, or it opens and can be read until read gives no
    // more frames. The buffer is sized from the channel count the file itself declares.
    if (auto stream = openOggStream(memorySource(bytes), error)) {
      std::vector<float> chunk(size_t(stream->channels()) * 256);
      while (stream->read(chunk.data(), 256) > 0) {
      }
    }
  }
}

class StreamedMusicTest : public AudioTest {
 public:
  // A bundle with the Ogg music, a good WAV and damaged sound files.
  AssetBundle* openBundle() {
    auto ogg = musicOgg();
    auto wav = makeWav({0.5f, -0.5f, 0.25f, 0.f}, 1, 48000, 16);
    BundleWriter w("music");
    w.addAsset("assets/music/theme.ogg", AssetKind::Audio, ogg);
    w.addAsset("assets/music/cut.ogg", AssetKind::Audio, std::vector<uint8_t>(ogg.begin(), ogg.begin() + 100));
    w.addAsset("assets/music/cut.wav", AssetKind::Audio, std::vector<uint8_t>(wav.begin(), wav.begin() + 30));
    std::vector<uint8_t> badFormat = wav;
    // The channel count is a little-endian 16-bit field; its high byte is already 0 in a mono
    // file, so clearing the low byte is enough.
    badFormat[22] = 0;  // no channels
    w.addAsset("assets/music/bad.wav", AssetKind::Audio, badFormat);
    // The process id keeps test programs running at the same time from writing the same file.
    std::string path = (std::filesystem::temp_directory_path() / ("korva-music-" + std::to_string(::getpid()))).string();
    std::string error;
    EXPECT_TRUE(w.writeFile(path, &error)) << error;
    m_path = path;
    return AssetBundle::LoadFromFile(path);
  }
  ~StreamedMusicTest() override {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }

 private:
  std::string m_path;
};

TEST_F(StreamedMusicTest, LoopsAndSeeksFromTheBundleFile) {
  AssetBundle* b = openBundle();
  ASSERT_NE(b, nullptr);
  auto* clip = b->LoadAsset<AudioClip>("theme");
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->streamed());
  EXPECT_EQ(clip->samples(), 72000);
  // A streamed clip holds no samples in memory, so the expected sound comes from a separate
  // decode.
  EXPECT_TRUE(clip->data().empty());
  AudioData whole = decodeWhole(musicOgg());
  std::vector<float> leftWhole = left(whole.samples);

  auto* src = GameObject::Create("music")->AddComponent<AudioSource>();
  src->setClip(clip);
  src->setLoop(true);
  src->Play();
  play(2.0);  // 1.5 s of the track, then the first 0.5 s again
  std::vector<float> out = heard();
  ASSERT_EQ(out.size(), 96000u);
  float worst = 0;
  // After frame 71999 the index wraps to 0, so a gap or a repeated sample at the loop point would
  // shift everything after it and show up here.
  for (size_t i = 0; i < 96000; ++i) worst = std::max(worst, std::fabs(out[i] - leftWhole[i % 72000]));
  EXPECT_LT(worst, 1e-4);
  EXPECT_NEAR(src->time(), 0.5f, 0.001f);

  // 1.25 s is frame 60000. The earlier heard() emptied the capture, so out[0] is the first sample
  // mixed after the seek, and one 20 ms frame gives 960 samples to look at.
  src->setTime(1.25f);
  play(0.02);
  out = heard();
  EXPECT_NEAR(out[0], leftWhole[60000], 1e-4);
  EXPECT_NEAR(out[500], leftWhole[60500], 1e-4);
}

TEST_F(StreamedMusicTest, DamagedSoundsAreErrorsNamingTheAsset) {
  std::vector<std::string> errors;
  int id = Log::subscribe([&](const std::string& msg, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(msg);
  });
  AssetBundle* b = openBundle();
  ASSERT_NE(b, nullptr);
  for (const char* name : {"assets/music/cut.ogg", "assets/music/cut.wav", "assets/music/bad.wav"}) {
    // Cleared for each asset, so that the count below means exactly one error per failed load.
    errors.clear();
    EXPECT_EQ(b->LoadAsset(name), nullptr) << name;
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_NE(errors[0].find(std::string("Failed to load asset '") + name + "'"), std::string::npos) << errors[0];
  }
  Log::unsubscribe(id);
}

}  // namespace
}  // namespace korva::test
