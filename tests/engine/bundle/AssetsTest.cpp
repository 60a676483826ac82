// Asset objects and their decoders: textures, sounds, materials, fonts.
#include <gtest/gtest.h>

#include "engine/assets/AudioClip.h"
#include "engine/assets/AudioCodec.h"
#include "engine/assets/Font.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Material.h"
#include "engine/assets/MaterialFile.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/ObjectStore.h"
#include "tests/engine/bundle/BundleTestSupport.h"

namespace korva {
namespace {

using test::EngineFixture;

// Adds no members: the empty class gives these tests a suite name of their own, and each test
// still starts with a reset engine and an empty error list.
class AssetsTest : public EngineFixture {};

TEST_F(AssetsTest, TextureLoadsPngBottomRowFirstAndEncodesBack) {
  auto png = test::makePng(4, 3);
  // Starts at 1x1 so that the 4x3 read back below can only have come from the picture.
  auto* tex = ObjectStore::create<Texture2D>(1, 1);
  ASSERT_TRUE(tex->LoadImage(png));
  EXPECT_EQ(tex->width(), 4);
  EXPECT_EQ(tex->height(), 3);
  // makePng and the texture agree that y = 0 is the bottom row.
  EXPECT_EQ(tex->GetPixels32()[size_t(2 * 4 + 3)], (Color32{30, 20, 7, 252}));
  // GetPixel gives channels as fractions of 1. makePng stores x*10 and y*10, so (1, 2) is 10/255
  // red and 20/255 green. With the rows upside down, y = 2 would land on row 0 and green would be
  // 0.
  Color c = tex->GetPixel(1, 2);
  EXPECT_NEAR(c.r, 10 / 255.f, 1e-6);
  EXPECT_NEAR(c.g, 20 / 255.f, 1e-6);

  // Replaces (0, 0, 7, 255) in the corner, so the round trip has to carry an edit and not just the
  // bytes that were loaded. PNG is lossless, which is why the whole pixel lists can be compared
  // for equality.
  tex->SetPixel(0, 0, Color(1, 0, 0, 1));
  tex->Apply();
  auto* again = ObjectStore::create<Texture2D>(1, 1);
  ASSERT_TRUE(again->LoadImage(tex->EncodeToPNG()));
  EXPECT_EQ(again->GetPixels32(), tex->GetPixels32());
}

TEST_F(AssetsTest, TexturePixelAccessFollowsWrapModeAndChecksSizes) {
  auto* tex = ObjectStore::create<Texture2D>(2, 2);
  // Row by row from y = 0: red 1 and 2 are the row y = 0, 3 and 4 the row y = 1. Each red value
  // therefore tells which pixel a lookup ended on.
  std::vector<Color32> px = {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}, {4, 0, 0, 255}};
  ASSERT_TRUE(tex->SetPixels32(px));
  // Undoes the division by 255. Rounding matters: a float just under a whole number would
  // otherwise be cut to the value below and name the wrong pixel.
  auto red = [&](int x, int y) { return int(std::lround(tex->GetPixel(x, y).r * 255)); };
  tex->wrapMode = TextureWrapMode::Repeat;
  // Repeat takes the coordinate modulo the size: x = 2 comes back to 0 (red 1), and x = -1 becomes
  // 1, which on row 1 is red 4. A plain C++ % would leave -1 negative.
  EXPECT_EQ(red(2, 0), 1);
  EXPECT_EQ(red(-1, 1), 4);
  tex->wrapMode = TextureWrapMode::Clamp;
  // Clamp stops at the nearest edge: (5, 5) becomes (1, 1), and (-3, 0) becomes (0, 0).
  EXPECT_EQ(red(5, 5), 4);
  EXPECT_EQ(red(-3, 0), 1);
  tex->wrapMode = TextureWrapMode::Mirror;
  // Mirror runs 0, 1, 1, 0, so x = 2 reads pixel 1 again. Repeat would give red 1 here, which
  // tells the two modes apart.
  EXPECT_EQ(red(2, 0), 2);

  // Three pixels for a 2x2 texture are refused as a whole; the next check shows that no part of
  // them was copied.
  EXPECT_FALSE(tex->SetPixels32(std::vector<Color32>(3)));
  EXPECT_EQ(tex->GetPixels32(), px);
  tex->SetPixel(9, 9, Color::white());  // outside: ignored
  EXPECT_TRUE(tex->Resize(3, 1));
  EXPECT_EQ(tex->GetPixels32().size(), 3u);
  EXPECT_FALSE(tex->Resize(0, 4));
}

TEST_F(AssetsTest, TextureFormatsKeepTheirChannelsAndRawLayout) {
  const Color32 px{10, 20, 30, 40};
  struct Case {
    TextureFormat format;
    std::vector<uint8_t> raw;  // of the pixel px
    Color32 kept;              // what the texture keeps of it
  };
  // RGB24 has no room for alpha, so the 40 written is lost and reads back as 255. The other two
  // formats keep all four channels and differ only in byte order.
  const Case cases[] = {
      {TextureFormat::RGBA32, {10, 20, 30, 40}, px},
      {TextureFormat::ARGB32, {40, 10, 20, 30}, px},
      {TextureFormat::RGB24, {10, 20, 30}, {10, 20, 30, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    auto* tex = ObjectStore::create<Texture2D>(2, 1, c.format, false);
    // A new texture is transparent where the format stores alpha, and opaque where it cannot.
    EXPECT_EQ(tex->GetPixel(0, 0).a, c.format == TextureFormat::RGB24 ? 1.f : 0.f) << "a new texture";
    tex->SetPixel(0, 0, px.toColor());
    EXPECT_EQ(tex->GetPixels32()[0], c.kept);
    ASSERT_TRUE(tex->SetPixels32(std::vector<Color32>{px, px}));
    std::vector<uint8_t> raw = tex->GetRawTextureData();
    // Two pixels with no padding between them: 8 bytes for the four-channel formats, 6 for RGB24.
    ASSERT_EQ(raw.size(), c.raw.size() * 2);
    EXPECT_TRUE(std::equal(c.raw.begin(), c.raw.end(), raw.begin()));
    std::vector<uint8_t> doubled = c.raw;
    doubled.insert(doubled.end(), c.raw.begin(), c.raw.end());
    tex->Resize(2, 1);
    ASSERT_TRUE(tex->LoadRawTextureData(doubled));
    EXPECT_EQ(tex->GetPixels32()[1], c.kept) << "raw bytes read back in the same layout";
    // 5 is a multiple of neither 4 nor 3, so the same input is wrong for each of the formats.
    EXPECT_FALSE(tex->LoadRawTextureData(std::vector<uint8_t>(5))) << "a count that fits no pixel count";
    ASSERT_TRUE(tex->LoadImage(test::makePng(4, 3)));
    // Index 11 is (3, 2), whose alpha in makePng is 255 - 3 = 252. LoadImage keeps the format the
    // texture was created with, so RGB24 still drops that alpha.
    EXPECT_EQ(tex->GetPixels32()[11].a, c.format == TextureFormat::RGB24 ? 255 : 252) << "a loaded picture";
    ImageData decoded;
    std::string error;
    ASSERT_TRUE(decodeImage(tex->EncodeToPNG(), decoded, error)) << error;
    // The decoder's output uses the same row order as the texture, so one index names the same
    // pixel in both.
    EXPECT_EQ(decoded.pixels[11], tex->GetPixels32()[11]);
  }
  // The longer side sets the count: 20 alone would be down to 1 after five levels (20, 10, 5, 2,
  // 1).
  EXPECT_EQ(Texture2D(300, 20).mipmapCount(), 9) << "300, 150, 75, 37, 18, 9, 4, 2, 1";
  EXPECT_EQ(Texture2D(300, 20, TextureFormat::RGBA32, false).mipmapCount(), 1);
}

TEST_F(AssetsTest, DamagedPicturesAreErrorsAndLeaveTheTextureAlone) {
  auto png = test::makePng(2, 2);
  // 5x5 differs from the 2x2 picture, so a width still at 5 shows that a failed load did not
  // resize the texture.
  auto* tex = ObjectStore::create<Texture2D>(5, 5);
  // Nothing at all, the signature of another format, and a PNG that starts correctly but stops
  // halfway. The last one gets past a signature check and has to fail later.
  for (auto bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'},
                     std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2))}) {
    // The fixture collects messages for the whole test; clearing them here makes the count below
    // mean one error for each load.
    errors.clear();
    EXPECT_FALSE(tex->LoadImage(bytes));
    EXPECT_EQ(tex->width(), 5);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to load image into texture", 0), 0u) << errors[0];
  }
}

TEST_F(AssetsTest, SpriteNeedsItsRectInsideTheTexture) {
  auto* tex = ObjectStore::create<Texture2D>(8, 4);
  // The rect spans x 2 to 6 of 8 and the full height of 4. The pivot is a fraction of the rect, so
  // (0.25, 0.5) of 4x4 is pixel (1, 2); at 50 pixels per unit the size is 4 / 50 = 0.08.
  Sprite* s = Sprite::Create(tex, {2, 0, 4, 4}, {0.25f, 0.5f}, 50, {1, 1, 1, 1});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->texture(), tex);
  EXPECT_EQ(s->pivotPixels(), (Vector2{1, 2}));
  EXPECT_EQ(s->size(), (Vector2{0.08f, 0.08f}));
  // 6 + 4 = 10 reaches past the width of 8. The next call fails for another reason: its rect fits,
  // but 0 pixels per unit would be a division by zero.
  EXPECT_EQ(Sprite::Create(tex, {6, 0, 4, 4}), nullptr);
  EXPECT_EQ(Sprite::Create(tex, {0, 0, 1, 1}, {}, 0), nullptr);
  // The sprite does not keep its texture alive. Once the texture is destroyed the sprite reports
  // null and not a stale pointer.
  Object::DestroyImmediate(tex);
  EXPECT_EQ(s->texture(), nullptr);
}

TEST_F(AssetsTest, WavDecodesEverySampleFormat) {
  // Six interleaved values are three stereo frames. Each is an exact binary fraction, so the float
  // formats can hold them without rounding.
  const std::vector<float> samples = {0.f, 0.5f, -0.5f, 0.25f, -1.f, 0.75f};
  // The tolerance follows the step of each format. In 8 bits, 0.5 * 127 = 63.5 is stored as 64,
  // which is about 0.504 when divided by 127 again; 1/100 leaves room for that, while the float
  // cases get no allowance of their own.
  struct Case {
    int bits;
    bool isFloat;
    float tolerance;
  } cases[] = {{8, false, 1.f / 100}, {16, false, 1e-4f}, {24, false, 1e-6f},
               {32, false, 1e-6f},    {32, true, 0},      {64, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.isFloat ? " float" : " int"));
    AudioData out;
    std::string error;
    ASSERT_TRUE(decodeAudio(test::makeWav(samples, 2, 22050, c.bits, c.isFloat), out, error)) << error;
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.frequency, 22050);
    ASSERT_EQ(out.samples.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(out.samples[i], samples[i], c.tolerance + 1e-7f);
  }
}

TEST_F(AssetsTest, DamagedWavIsAnError) {
  auto good = test::makeWav({0.1f, 0.2f}, 1, 8000, 16);
  // Changes one byte of a copy. The offsets used below follow the header makeWav writes: 16 format
  // chunk size, 20 sample format, 22 channels, 34 bits, 36 the data chunk, 40 its size, 44 the
  // samples. The fields are little-endian, so the byte at the offset is the low one.
  auto withFormat = [&](size_t at, uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a WAV"},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "no format chunk"},
      {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36), "no data chunk"},
      {"compressed", withFormat(20, 2), "unsupported sample format"},
      {"12-bit", withFormat(34, 12), "unsupported sample size"},
      {"no channels", withFormat(22, 0), "unsupported channel count"},
      {"format chunk longer than file", withFormat(16, 200), "format chunk is damaged"},
  };
  for (const Case& c : cases) {
    AudioData out;
    std::string error;
    EXPECT_FALSE(decodeWav(c.bytes, out, error)) << c.what;
    // Checks the reason as well, so that a case cannot pass by being refused for some other
    // damage.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // A data chunk that claims more than the file holds is read as far as it goes (streamed files).
  auto streamed = good;
  // Claims 65535 bytes where 4 follow. Those 4 bytes are the two 16-bit samples expected below.
  streamed[40] = 0xFF;
  streamed[41] = 0xFF;
  AudioData out;
  std::string error;
  ASSERT_TRUE(decodeWav(streamed, out, error)) << error;
  EXPECT_EQ(out.samples.size(), 2u);
}

TEST_F(AssetsTest, OggFixtureDecodesAndDamagedOggIsAnError) {
  auto ogg = test::readBytes(test::fixture("tone.ogg"));
  // readBytes gives an empty list for a file it cannot open, so a missing fixture stops here and
  // not as a confusing decoder error.
  ASSERT_FALSE(ogg.empty());
  AudioData out;
  std::string error;
  ASSERT_TRUE(decodeAudio(ogg, out, error)) << error;
  EXPECT_EQ(out.channels, 1);
  EXPECT_EQ(out.frequency, 8000);
  EXPECT_EQ(out.frames(), 800u);  // 0.1 s of a 440 Hz tone
  // Vorbis is lossy, so single samples cannot be compared; a peak above 0.2 at least rules out
  // silence.
  float peak = 0;
  for (float s : out.samples) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.2f);

  // The first 40 bytes still begin like an Ogg file. They must fail with a message about Ogg
  // Vorbis, while the WAV bytes below are turned away as no Ogg file at all.
  std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + 40);
  EXPECT_FALSE(decodeOgg(cut, out, error));
  EXPECT_NE(error.find("Ogg Vorbis"), std::string::npos) << error;
  EXPECT_FALSE(decodeOgg(test::makeWav({0}, 1, 8000, 16), out, error));
  EXPECT_NE(error.find("not an Ogg file"), std::string::npos) << error;
}

TEST_F(AssetsTest, AudioClipDataAccess) {
  // The length of 4 counts frames, not floats: with 2 channels the clip holds 8 values and lasts 4
  // / 8000 s.
  AudioClip* clip = AudioClip::Create("beep", 4, 2, 8000);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples(), 4);
  EXPECT_FLOAT_EQ(clip->length(), 4.f / 8000);
  std::vector<float> in = {1, 2, 3, 4};
  // The offset is in frames too: 2 frames of 2 channels skip 4 floats, so the data fills places 4
  // to 7.
  EXPECT_TRUE(clip->SetData(in, 2));
  // Filled with -1 so that the zeros expected below must come from the clip and not from the
  // buffer.
  std::vector<float> out(8, -1);
  EXPECT_TRUE(clip->GetData(out, 0));
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_FALSE(clip->GetData(out, 5));
  EXPECT_EQ(AudioClip::Create("bad", 4, 0, 8000), nullptr);
}

TEST_F(AssetsTest, MaterialPropertiesAndFile) {
  auto* tex = ObjectStore::create<Texture2D>(2, 2);
  Material* m = Material::Create("UI/Guide");
  m->SetFloat("_Cutoff", 0.5f);
  m->SetColor("_Color", {1, 0, 0, 0.5f});
  m->SetVector("_Center", {1, 2, 3, 4});
  m->setMainTexture(tex);
  EXPECT_FLOAT_EQ(m->GetFloat("_Cutoff"), 0.5f);
  // A colour can be read back as a vector under the same name, with r, g, b, a as x, y, z, w.
  EXPECT_EQ(m->GetVector("_Color"), (Vector4{1, 0, 0, 0.5f}));
  EXPECT_EQ(m->color(), (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(m->mainTexture(), tex);
  EXPECT_TRUE(m->HasProperty("_Center"));
  EXPECT_FALSE(m->HasProperty("_Missing"));
  EXPECT_EQ(m->GetFloat("_Missing"), 0.f);
  Material* copy = Material::Copy(*m);
  // The copy has its own values: a change to it must leave the source at 0.5.
  copy->SetFloat("_Cutoff", 1);
  EXPECT_FLOAT_EQ(m->GetFloat("_Cutoff"), 0.5f);
  EXPECT_EQ(copy->shader(), "UI/Guide");
  // Names come back sorted and not in the order they were set. "_MainTex" is there because
  // setMainTexture stores an ordinary property under that name.
  EXPECT_EQ(copy->propertyNames(), (std::vector<std::string>{"_Center", "_Color", "_Cutoff", "_MainTex"}));

  MaterialDescription d;
  d.shader = "UI/Guide";
  d.floats = {{"_Cutoff", 0.25f}};
  d.colors = {{"_Color", {0, 1, 0, 1}}};
  d.textures = {{"_MainTex", "assets/ui/a.png"}};
  MaterialDescription back;
  std::string error;
  ASSERT_TRUE(parseMaterialFile(writeMaterialFile(d), back, error)) << error;
  EXPECT_EQ(back.shader, "UI/Guide");
  EXPECT_EQ(back.textures, d.textures);
  // In turn: an array where an object is needed, a number as shader, a string as float, a colour
  // with one component, and an object that is not closed.
  for (const char* bad :
       {"[]", "{\"shader\": 3}", "{\"floats\": {\"a\": \"x\"}}", "{\"colors\": {\"c\": [1]}}", "{"})
    EXPECT_FALSE(parseMaterialFile(bad, back, error)) << bad;
}

TEST_F(AssetsTest, FontMetricsAndValidation) {
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  auto ttf = test::readBytes(path);
  std::string error;
  // The font belongs to the system and may be absent, so only the checks that need real metrics
  // depend on it.
  if (!ttf.empty()) {
    ASSERT_TRUE(Font::validate(ttf, error)) << error;
    auto* font = ObjectStore::create<Font>(ttf);
    FontMetrics m = font->metrics(32);
    // The size covers the whole span from ascent to descent. Descent is negative, below the
    // baseline, hence the subtraction.
    EXPECT_NEAR(m.ascent - m.descent, 32.f, 0.01f);
    EXPECT_GT(m.ascent, 0);
    EXPECT_LT(m.descent, 0);
    EXPECT_GT(font->glyphCount(), 100);
    // A table directory that points past the end of the file.
    auto cut = ttf;
    cut.resize(4096);
    EXPECT_FALSE(Font::validate(cut, error));
    EXPECT_NE(error.find("runs past the end"), std::string::npos) << error;
  }
  // Four bytes that start like a TrueType file but end before any table. The 64 zero bytes after
  // it are long enough to be read and fail on the signature, which is the error checked below.
  EXPECT_FALSE(Font::validate(std::vector<uint8_t>{0, 1, 0, 0}, error));
  EXPECT_FALSE(Font::validate(std::vector<uint8_t>(64, 0), error));
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
  // Comes last because GTEST_SKIP leaves the test: the checks on malformed bytes above have run by
  // then, with or without the font.
  if (ttf.empty()) GTEST_SKIP() << "no TrueType font at " << path << " to read metrics from";
}

}  // namespace
}  // namespace korva
