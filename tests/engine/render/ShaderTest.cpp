// Shader files, materials' properties as uniforms, and what happens to a shader that does not build.
#include <gtest/gtest.h>

#include <map>

#include "engine/assets/Material.h"
#include "engine/core/ObjectStore.h"
#include "engine/render/Shader.h"
#include "tests/engine/render/RenderFixture.h"

namespace korva::test {
namespace {

// A single text runs both ways of handling the version header: the vertex section has no #version
// line and the fragment section brings its own.
TEST(ShaderFileTest, ReadsPropertiesAndBothStages) {
  ShaderSource src;
  std::string error;
  ASSERT_TRUE(
      parseShaderFile("// a tint\n"
                      "@property _Tint color 1 0 0 1\n"
                      "@property _Amount float 0.5\n"
                      "@property _Offset vector 1 2\n"
                      "@property _Mask texture\n"
                      "@vertex\nvoid main() { gl_Position = vec4(0.0); }\n"
                      "@fragment\n#version 300 es\nvoid main() {}\n",
                      src, error))
      << error;
  // The checks below index up to properties[3], so a wrong count has to stop the test here.
  ASSERT_EQ(src.properties.size(), 4u);
  EXPECT_EQ(src.properties[0].type, ShaderPropertyType::Color);
  EXPECT_EQ(src.properties[0].value, (Vector4{1, 0, 0, 1}));
  EXPECT_EQ(src.properties[1].value.x, 0.5f);
  EXPECT_EQ(src.properties[2].value, (Vector4{1, 2, 0, 0}));  // values left out stay 0
  EXPECT_EQ(src.properties[3].type, ShaderPropertyType::Texture);
  EXPECT_EQ(src.vertex.rfind("#version 300 es\n", 0), 0u);                   // added where missing
  EXPECT_EQ(src.fragment.find("#version"), src.fragment.rfind("#version"));  // kept, not doubled
}

TEST(ShaderFileTest, RejectsMalformedFiles) {
  // The property cases carry both section marks, so the property line is what makes them fail.
  // Only part of each message is compared, which leaves the wording around it free.
  const std::map<std::string, std::string> cases = {
      {"@vertex\nvoid main() {}\n", "no @fragment section"},
      {"@fragment\nvoid main() {}\n", "no @vertex section"},
      {"@property _X matrix\n@vertex\n@fragment\n", "unknown property type 'matrix' of '_X'"},
      {"@property _X float 1 2\n@vertex\n@fragment\n", "unexpected '2' after the values of '_X'"},
      {"@property\n@vertex\n@fragment\n", "a property needs a name and a type"},
      {"void main() {}\n@vertex\n@fragment\n", "text before @vertex"},
  };
  for (const auto& [text, message] : cases) {
    ShaderSource src;
    std::string error;
    EXPECT_FALSE(parseShaderFile(text, src, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << text << " gave: " << error;
  }
}

// The uniforms share their names with the properties, which is how a material's values reach them.
// The vertex colour is not read, so with the declared defaults the output is (1, 0, 0) * 1, plain
// red, whatever colour the quad has.
constexpr const char* kTintShader =
    "@property _Tint color 1 0 0 1\n"
    "@property _Amount float 1\n"
    "@vertex\n"
    "in vec3 a_position;\nuniform mat4 u_MVP;\n"
    "void main() { gl_Position = u_MVP * vec4(a_position, 1.0); }\n"
    "@fragment\n"
    "precision highp float;\nuniform vec4 _Tint;\nuniform float _Amount;\nout vec4 color;\n"
    "void main() { color = vec4(_Tint.rgb * _Amount, 1.0); }\n";

// Draws one blue 64 by 64 quad through a single command whose material or texture a test swaps.
// Since kTintShader ignores the vertex colour, blue in the centre shows that the material's own
// shader was not used.
class MaterialRenderTest : public RenderTest {
 public:
  MaterialRenderTest() {
    list.transform = screenOrtho();
    addQuad(list, {0, 0, 64, 64}, Color32{0, 0, 255, 255});
    addCommand(list, 1);
    // The layer carries a pointer to the member list, so a test's edits to it reach the next frame
    // without registering again.
    RenderSystem::setUiLayerSource([this](std::vector<UiLayer>& out) {
      out.push_back({nullptr, 0, 0, &list});
    });
    // The game's shader assets, as the host would find them.
    Shader::setResolver([this](std::string_view name) -> Shader* {
      auto it = assets.find(std::string(name));
      if (it == assets.end()) return nullptr;
      ShaderSource src;
      std::string error;
      // Bad GLSL inside a section gets past this point; it fails later, when the shader is
      // compiled.
      if (!parseShaderFile(it->second, src, error)) return nullptr;
      ++resolved;
      return ObjectStore::create<Shader>(std::string(name), std::move(src),
                                         "assets/shaders/" + it->first + ".shader");
    });
  }
  Color32 centre() { return pixelAt(renderer().captureScreen(), 32, 32); }

  DrawList list;
  std::map<std::string, std::string> assets;
  int resolved = 0;
};

TEST_F(MaterialRenderTest, PropertiesBecomeUniformsAndAChangeShowsInTheNextFrame) {
  assets["Game/Tint"] = kTintShader;
  Material* m = Material::Create("Game/Tint");
  list.commands[0].material = m;
  frames(1);
  EXPECT_TRUE(near(centre(), Color32{255, 0, 0, 255}));  // the declared default
  m->SetColor("_Tint", {0, 1, 0, 1});
  m->SetFloat("_Amount", 0.5f);
  frames(1);
  ImageData img = renderer().captureScreen();
  expectGolden(img, "material_changed");
  // Green 1 times amount 0.5 is 127.5 of 255, so the tolerance of 2 absorbs how the renderer
  // rounds.
  EXPECT_TRUE(near(pixelAt(img, 32, 32), Color32{0, 128, 0, 255}, 2));
  frames(2);
  EXPECT_EQ(resolved, 1);  // found once, then kept
  EXPECT_TRUE(errors().empty());
}

TEST_F(MaterialRenderTest, ABrokenOrMissingShaderIsReportedOnceAndDrawsWithTheDefault) {
  // kTintShader ends inside its fragment section, so the added line becomes part of the fragment
  // stage, the stage the error below names.
  assets["Game/Broken"] = std::string(kTintShader) + "this is not glsl\n";
  for (const char* name : {"Game/Broken", "Game/Missing"}) {
    SCOPED_TRACE(name);
    list.commands[0].material = Material::Create(name);
    frames(2);
    EXPECT_TRUE(near(centre(), Color32{0, 0, 255, 255}));  // texture (white) times vertex colour
  }
  // Each name was drawn for two frames but may log one error, and the loop's order decides which
  // error comes first.
  ASSERT_EQ(errors().size(), 2u);
  EXPECT_EQ(
      errors()[0].rfind("Failed to compile shader 'assets/shaders/Game/Broken.shader': fragment shader: ", 0),
      0u)
      << errors()[0];
  EXPECT_NE(errors()[0].find("syntax error"), std::string::npos) << errors()[0];  // the GL info log
  EXPECT_EQ(errors()[1].rfind("Failed to find shader 'Game/Missing'", 0), 0u) << errors()[1];
}

TEST_F(MaterialRenderTest, ADamagedPictureLeavesTheTextureAsItWas) {
  auto* tex = ObjectStore::create<Texture2D>(1, 1);
  tex->SetPixel(0, 0, {0, 1, 0, 1});
  tex->Apply();
  list.commands[0].texture = tex;
  // White vertices let the texture's colour through; the fixture's blue times the green texel
  // would give black.
  list.vertices[0].color = list.vertices[1].color = list.vertices[2].color =
      list.vertices[3].color = {255, 255, 255, 255};
  // The data starts like a PNG but ends one byte after the letters IHDR, so decoding cannot
  // succeed.
  const uint8_t damaged[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1};
  EXPECT_FALSE(tex->LoadImage(damaged));
  frames(1);
  EXPECT_TRUE(near(centre(), Color32{0, 255, 0, 255}));
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].rfind("Failed to load image into texture", 0), 0u) << errors()[0];
}

}  // namespace
}  // namespace korva::test
