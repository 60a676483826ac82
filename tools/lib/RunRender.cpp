#include "tools/lib/RunRender.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/assets/TextAsset.h"
#include "engine/core/InputRecorder.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/frame/Player.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "host/assets/CAssetManager.h"

namespace korva::tools {

namespace {
std::string perFrame(int64_t total, int64_t frames, int64_t most) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f (max %lld)", frames ? double(total) / double(frames) : 0.0,
                static_cast<long long>(most));
  return buf;
}
}  // namespace

RunRender::RunRender(const RunOptions& options) : m_opt(options) {
  if (!options.screenshot.empty()) m_shots.push_back({options.screenshotFrame > 0 ? options.screenshotFrame : -1, options.screenshot});
  for (const auto& [frame, path] : options.screenshotsAt) m_shots.push_back({frame, path});
}

RunRender::~RunRender() {
  if (m_hook) Player::removeHook(m_hook);
  if (m_inputHook) Player::removeHook(m_inputHook);
  Shader::setResolver(nullptr);
  RenderSystem::stop();
}

// Shaders that are not built in are the game's `.shader` text assets, named by asset path
// ("assets/shaders/wave.shader", or as the asset manager names assets, "shaders/wave"; the extension may
// be left out), read through the asset manager like any asset.
void RunRender::findShadersInAssets() {
  Shader::setResolver([](std::string_view name) -> Shader* {
    std::string url(name.starts_with("assets/") ? name.substr(7) : name);
    if (!url.ends_with(".shader")) url += ".shader";
    auto* text = objectCast<TextAsset>(host::CAssetManager::GetAsset(url, TextAsset::staticType()));
    return text ? Shader::fromText(std::string(name), text->view(), "assets/" + url) : nullptr;
  });
}

bool RunRender::start() {
  if (m_opt.width > 0 && m_opt.height > 0) Screen::SetResolution(m_opt.width, m_opt.height);
  RenderStats::get().reset();
  findShadersInAssets();
  if (!m_opt.render) {
    if (!m_shots.empty()) {
      std::fprintf(stderr, "korva run: --screenshot needs drawing; drop --no-render\n");
      return false;
    }
    // Nothing draws, but the UI still counts its rebuilds: close each frame's counters here.
    if (m_opt.stats) m_hook = Player::addHook(FramePhase::Audio, [] { RenderStats::get().endFrame(); });
    return true;
  }
  std::string error;
  if (m_opt.window) {
    // A phone-shaped window unless --size says otherwise; the screen is what the window shows.
    int w = m_opt.width > 0 ? m_opt.width : 540, h = m_opt.height > 0 ? m_opt.height : 960;
    if (!m_opt.record.empty() && !startRecording()) return false;
    std::unique_ptr<Window> window = Window::open(w, h, "korva", error);
    if (!window) {
      std::fprintf(stderr, "korva run: no window could be opened: %s; run without --window to play headless\n",
                   error.c_str());
      return false;
    }
    Window* events = window.get();
    Screen::SetResolution(window->width(), window->height());
    if (m_recorder) {
      // The recording starts with the screen size, so the replay plays on the screen the positions are in.
      m_recorder->screen(window->width(), window->height());
      window->setRecorder(m_recorder.get());
    }
    if (!RenderSystem::start(std::move(window))) {
      std::fprintf(stderr, "korva run: Failed to start the renderer in the window\n");
      return false;
    }
    m_inputHook = Player::addHook(FramePhase::Input, [this, events] {
      events->pumpEvents();
      if (m_recorder)
        if (std::string error = m_recorder->takeBackgroundError(); !error.empty())
          Log::error("Failed to write the input recording '" + m_recorder->path() + "': " + error +
                     " (recording goes on; the file is written again at the end)");
    });
  } else if (!RenderSystem::startHeadless(error)) {
    std::fprintf(
        stderr, "korva run: Failed to start the renderer: %s; run with --no-render to play without drawing\n",
        error.c_str());
    return false;
  }
  bool atFrames = std::any_of(m_shots.begin(), m_shots.end(), [](const Shot& s) { return s.frame > 0; });
  if (atFrames) {
    // After the render step of the frame, before its end-of-frame routines change anything.
    m_hook = Player::addHook(FramePhase::Audio, [this] {
      for (Shot& shot : m_shots)
        if (!shot.taken && Time::frameCount() == shot.frame) shoot(shot);
    });
  }
  return true;
}

// The recording's path is checked before the window opens, so a path that cannot be written fails before
// anyone plays (and a run that fails to start leaves an earlier recording there as it was).
bool RunRender::startRecording() {
  m_recorder = std::make_unique<InputRecorder>(m_opt.record);
  std::string error;
  if (!m_recorder->checkWritable(error)) {
    std::fprintf(stderr, "korva run: Failed to write the input recording '%s': %s\n", m_opt.record.c_str(),
                 error.c_str());
    m_recorder.reset();
    return false;
  }
  return true;
}

bool RunRender::finishRecording() {
  if (!m_recorder) return true;
  std::string error;
  if (!m_recorder->save(error)) {
    std::fprintf(stderr, "korva run: Failed to write the input recording '%s': %s\n", m_opt.record.c_str(),
                 error.c_str());
    return false;
  }
  std::fprintf(stderr, "korva run: %zu input events recorded to %s (replay: korva run --input %s)\n",
               m_recorder->events().size() - 1, m_opt.record.c_str(), m_opt.record.c_str());
  return true;
}

bool RunRender::shoot(Shot& shot) {
  shot.taken = true;
  RenderSystem* r = RenderSystem::current();
  std::string error;
  if (!r || !r->writeScreenshot(shot.path, error)) {
    std::fprintf(stderr, "korva run: Failed to write screenshot '%s': %s\n", shot.path.c_str(),
                 r ? error.c_str() : "nothing was drawn");
    m_shotFailed = true;
    return false;
  }
  std::fprintf(stderr, "korva run: screenshot of frame %lld written to %s\n",
               static_cast<long long>(Time::frameCount()), shot.path.c_str());
  return true;
}

bool RunRender::finish() {
  for (Shot& shot : m_shots) {
    if (shot.taken) continue;
    if (shot.frame > 0) {
      std::fprintf(stderr, "korva run: Failed to write screenshot '%s': the run ended before frame %ld\n",
                   shot.path.c_str(), shot.frame);
      m_shotFailed = true;
    } else {
      shoot(shot);
    }
  }
  if (m_opt.stats) {
    const RenderStats& s = RenderStats::get();
    std::printf(
        "render stats over %lld frames, per frame: draw calls %s, batches %s, rebuilt graphics %s, "
        "uploaded bytes %s\n",
        static_cast<long long>(s.frames), perFrame(s.total.drawCalls, s.frames, s.most.drawCalls).c_str(),
        perFrame(s.total.batches, s.frames, s.most.batches).c_str(),
        perFrame(s.total.rebuiltGraphics, s.frames, s.most.rebuiltGraphics).c_str(),
        perFrame(s.total.uploadedBytes, s.frames, s.most.uploadedBytes).c_str());
  }
  bool recorded = finishRecording();
  if (m_hook) Player::removeHook(m_hook);
  m_hook = 0;
  Shader::setResolver(nullptr);
  RenderSystem::stop();
  return !m_shotFailed && recorded;
}

}  // namespace korva::tools
