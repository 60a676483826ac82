#pragma once
// A packed game with pictures, an atlas and prefabs in bundles that depend on each other, booted on the
// real start scene; tests drive it from C++ and from scripts in its Lua state.
//
//   bundle      assets                                         depends on
//   ui/atlas    ui/atlas/common.png (icon_gold, icon_gem),     -
//               ui/atlas/extra.png (icon_gold again)
//   ui/login    ui/login/loginview.png, ui/login/readme.txt    -
//   ui/panel    ui/panel/a.prefab, ui/panel/b.prefab           ui/atlas
//   ui/hud      ui/hud/hud.prefab                              ui/atlas, ui/login
#include <stb_image_write.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "binding/State.h"
#include "host/assets/CAssetManagerState.h"
#include "tests/tools/GameFixture.h"

namespace korva::test {

// A w x h PNG of one colour.
inline std::string pngOf(int w, int h, unsigned char shade = 200) {
  std::vector<unsigned char> pixels(size_t(w) * h * 4, shade);
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
      },
      &out, w, h, 4, pixels.data(), w * 4);
  return out;
}

class AssetGame : public GameTest {
 public:
  static constexpr const char* A = "assets/ui/panel/a.prefab";
  static constexpr const char* B = "assets/ui/panel/b.prefab";
  static constexpr const char* Hud = "assets/ui/hud/hud.prefab";
  static constexpr const char* Picture = "assets/ui/login/loginview.png";
  static constexpr const char* Atlas = "assets/ui/atlas/common.png";

  // Writes the standard project; tests add scripts and assets before start().
  AssetGame() {
    script("Update/LuaGame", "LuaGame = {}\nfunction LuaGame.Start() Debug.Log('game started') end\n");
    write(project / "assets/ui/atlas/common.png", pngOf(64, 32));
    write(
        project / "assets/ui/atlas/common.png.sprites.json",
        R"({"sprites": [{"name": "icon_gold", "rect": [0, 0, 32, 32]}, {"name": "icon_gem", "rect": [32, 0, 32, 32]}]})");
    write(project / "assets/ui/atlas/extra.png", pngOf(16, 16, 90));
    write(project / "assets/ui/atlas/extra.png.sprites.json",
          R"({"sprites": [{"name": "icon_gold", "rect": [0, 0, 16, 16]}]})");
    write(project / "assets/ui/login/loginview.png", pngOf(8, 8));
    write(project / "assets/ui/login/readme.txt", "hello");
    for (const char* name : {"a", "b"})
      write(
          project / "assets/ui/panel" / (std::string(name) + ".prefab"),
          std::string(R"({"name": ")") + name +
              R"(", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "assets/ui/atlas/common.png#icon_gold"}}]})");
    write(
        project / "assets/ui/hud/hud.prefab",
        R"({"name": "Hud", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "assets/ui/atlas/common.png#icon_gem"}}],
              "children": [{"name": "Face", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "assets/ui/login/loginview.png"}}]}]})");
  }

  // Packs, boots and runs frames until the scripts have started.
  void start() {
    pack();
    boot();
    settle([&] { return logged("game started"); });
    ASSERT_TRUE(logged("game started")) << allLogs();
  }

  // Runs frames, a millisecond apart, until done() holds (at most 30 seconds, for slow or sanitized
  // builds): background opens and decodes finish on the worker thread, not after a number of frames.
  void settle(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; i < 1000000 && !done() && std::chrono::steady_clock::now() < end; ++i) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  binding::State& state() { return *host::LuaManager::GetInstance()->GetLuaState(); }
  // Runs a chunk in the game's state and returns its results.
  std::vector<binding::Value> lua(std::string_view code) { return state().doString(code, "=test"); }
  // The chunk's first result as text ("nil" for nothing, tostring otherwise).
  std::string luaText(std::string_view code) {
    auto r = lua("return tostring((function() " + std::string(code) + " end)())");
    return r.empty() ? "" : std::get<std::string>(r[0]);
  }

  static const host::CAssetManager::AssetBundleData& record(const std::string& bundle) {
    return host::CAssetManager::state().m_dicAssetBundle.at(bundle);
  }
  static std::vector<std::string> users(const std::string& bundle) {
    return record(bundle).listUseBundleName;
  }
  static bool open(const std::string& bundle) {
    auto& all = host::CAssetManager::state().m_dicAssetBundle;
    auto it = all.find(bundle);
    return it != all.end() && it->second.assetBundle;
  }
};

using Users = std::vector<std::string>;

}  // namespace korva::test
