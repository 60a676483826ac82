// A packed game's input field, made from a prefab, driven by `korva run --input`: a tap focuses it, typed
// text and keys edit it, Return ends the edit, and the script's listeners log what they were given. The
// screenshot taken mid-edit shows the caret.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/assets/ImageCodec.h"
#include "tests/support/Process.h"
#include "tests/tools/GameFixture.h"

namespace korva::test {
namespace {

const std::string kKorva = KORVA_BINARY_DIR "/korva";

class InputFieldRunTest : public GameTest {
 public:
  InputFieldRunTest() {
    write(project / "korva.json", R"({"pack": {"scripts": "lua"}})");
    // A 600x100 field in the middle of the 1080x1920 screen: white, with blue text.
    write(project / "assets" / "ui" / "login" / "login.prefab", R"json({
      "name": "Login", "rect": true,
      "components": [{"type": "Canvas"}],
      "children": [
        {"name": "Name", "rect": true, "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [600, 100]}},
          {"type": "Image", "fields": {"m_Color": "#FFFFFFFF"}},
          {"type": "InputField", "fields": {"m_TextComponent": "Name/Text", "m_Placeholder": "Name/Hint",
                                            "m_CharacterLimit": 12, "m_CaretWidth": 3}}
        ], "children": [
          {"name": "Text", "rect": true, "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [560, 100]}},
            {"type": "Text", "fields": {"m_FontSize": 48, "m_Color": "#0000FFFF", "m_Alignment": "MiddleLeft"}}
          ]},
          {"name": "Hint", "rect": true, "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [560, 100]}},
            {"type": "Text", "fields": {"m_Text": "Your name", "m_FontSize": 48, "m_Color": "#80808080",
                                        "m_Alignment": "MiddleLeft"}}
          ]}
        ]}
      ]
    })json");
    script("Update/LuaGame", R"lua(
      LuaGame = {}
      function LuaGame.Start()
        local login = Object.Instantiate(CAssetManager.GetAsset("UI/Login/Login.prefab"))
        local field = login.transform:Find("Name"):GetComponent(InputField)
        assert(field.characterLimit == 12 and field.placeholder.text == "Your name")
        assert(field.contentType == InputField.ContentType.Standard and not field.isFocused)
        field.caretBlinkRate = 0  -- always shown while editing, for the screenshot
        field.onValueChanged:AddListener(function(text) Debug.Log("changed to " .. text) end)
        field.onEndEdit:AddListener(function(text)
          Debug.Log("entered '" .. text .. "', focused " .. tostring(field.isFocused))
        end)
      end
      function LuaGame.Destroy() end
    )lua");
    pack();
    // Tap the field, type, take one character back, type more, Return.
    write(root / "moves.json", R"({"events": [
      {"frame": 5, "touch": "down", "x": 540, "y": 960}, {"frame": 6, "touch": "up", "x": 540, "y": 960},
      {"frame": 8, "text": "Korva 日本"},
      {"frame": 9, "key": "Backspace", "down": true}, {"frame": 10, "key": "Backspace", "down": false},
      {"frame": 11, "text": "!"},
      {"frame": 14, "key": "Return", "down": true}, {"frame": 15, "key": "Return", "down": false}
    ]})");
  }
  int korva(std::vector<std::string> args) {
    args.insert(args.begin(), {kKorva, "run", packed.string(), "--data", data.string(), "--dt", "0.02"});
    ChildProcess child(args, (root / "run.log").string());
    return child.wait(std::chrono::seconds(60));
  }
  std::string output() {
    std::ifstream in(root / "run.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(InputFieldRunTest, TapTypeAndReturnReachTheScriptsListeners) {
  std::string shot = (root / "shot.png").string();
  ASSERT_EQ(korva({"--frames", "18", "--input", (root / "moves.json").string(), "--screenshot", shot,
                   "--screenshot-frame", "12", "--strict"}),
            0)
      << output();
  std::string out = output();
  size_t a = out.find("changed to Korva 日本"), b = out.find("changed to Korva 日\n"),
         c = out.find("changed to Korva 日!"), d = out.find("entered 'Korva 日!', focused false");
  ASSERT_NE(a, std::string::npos) << out;
  ASSERT_NE(b, std::string::npos) << out;
  ASSERT_NE(c, std::string::npos) << out;
  ASSERT_NE(d, std::string::npos) << out;
  EXPECT_TRUE(a < b && b < c && c < d) << out;

  // Mid-edit, the caret is a blue bar the height of the line: no glyph of the text is that tall.
  std::ifstream in(shot, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ImageData img;
  std::string error;
  ASSERT_TRUE(decodeImage(bytes, img, error)) << error;
  ASSERT_EQ(img.width, 1080);
  int tallest = 0, tallestX = -1;
  // The field spans x 240..840 and, top-down as the picture is stored, rows 910..1010.
  for (int x = 240; x < 840; ++x) {
    int run = 0;
    for (int y = 905; y < 1015; ++y) {
      Color32 p = img.pixels[size_t(y) * size_t(img.width) + size_t(x)];
      run = (p.b > 200 && p.r < 60 && p.g < 60) ? run + 1 : 0;
      if (run > tallest) tallest = run, tallestX = x;
    }
  }
  EXPECT_GE(tallest, 50) << "no caret in the field";
  EXPECT_GT(tallestX, 300) << "the caret stands after the text, not at its start";
}

}  // namespace
}  // namespace korva::test
