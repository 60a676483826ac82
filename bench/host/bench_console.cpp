// The on-screen log console: the GUI pass of an open console holding 100,000 messages against the same
// pass holding 1,000 (both scrolled to their newest rows, the same rows on screen); receiving one message
// (tagging, storing, trimming at the limit); and a whole headless frame with the console open against
// the same frame without it.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/frame/Player.h"
#include "engine/core/Screen.h"
#include "engine/gui/GuiSystem.h"
#include "engine/render/RenderSystem.h"
#include "host/diagnostics/DebugerGUI.h"

namespace {

using namespace korva;
using host::DebugerGUI;

constexpr int kWidth = 540, kHeight = 960;

Player& player() {
  static Player* p = [] {
    Log::setEcho(false);
    Screen::SetResolution(kWidth, kHeight);
    return new Player(std::make_unique<ManualClock>());
  }();
  return *p;
}

// A fresh engine with one open console holding `count` messages of three kinds, scrolled to its end.
DebugerGUI* openConsole(int count) {
  player();
  resetEngine();
  Screen::SetResolution(kWidth, kHeight);
  auto* console = GameObject::Create("Console")->AddComponent<DebugerGUI>();
  console->restrictLogCount = false;
  for (int i = 0; i < count; ++i) {
    LogType type = i % 3 == 0 ? LogType::Warning : i % 3 == 1 ? LogType::Error : LogType::Log;
    console->HandleLog("message " + std::to_string(i) + " from the game's scripts", "at Game.lua:12", type);
  }
  console->visible = true;
  for (int i = 0; i < 2; ++i) player().step(1.0 / 60);
  console->scrollPosition = {0, 1e9f};
  for (int i = 0; i < 3; ++i) player().step(1.0 / 60);
  return console;
}

void guiPass(benchmark::State& state, int count) {
  openConsole(count);
  for (auto _ : state) GuiSystem::pass();
  state.counters["vertices"] = double(GuiSystem::stats().vertices);
  resetEngine();
}

void BM_ConsoleGuiPass_100000(benchmark::State& state) {
  guiPass(state, 100000);
}
void BM_ConsoleGuiPass_1000(benchmark::State& state) {
  guiPass(state, 1000);
}

// One message as the log-message event hands it over, into a console full at its limit of 1,000.
void BM_ConsoleReceive(benchmark::State& state) {
  DebugerGUI* console = openConsole(0);
  console->restrictLogCount = true;
  const std::string message = "message from the game's scripts", stack = "at Game.lua:12";
  for (int i = 0; i < 1000; ++i) console->HandleLog(message, stack, LogType::Log);
  for (auto _ : state) console->HandleLog(message, stack, LogType::Log);
  state.counters["ns_per_message"] =
      benchmark::Counter(double(state.iterations()) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  resetEngine();
}

RenderSystem* renderer() {
  static RenderSystem* r = [] {
    setenv("LP_NUM_THREADS", "0", 0);
    player();
    std::string error;
    RenderSystem* sys = RenderSystem::startHeadless(error);
    if (!sys) std::fprintf(stderr, "bench_console: %s\n", error.c_str());
    return sys;
  }();
  return r;
}

// Whole frames, drawn headless, with the console of 1,000 messages open or without a console.
void frames(benchmark::State& state, bool console) {
  if (!renderer()) return state.SkipWithError("no renderer");
  DebugerGUI* c = openConsole(1000);
  c->gameObject()->SetActive(console);
  for (int i = 0; i < 3; ++i) player().step(1.0 / 60);
  for (auto _ : state) {
    player().step(1.0 / 60);
    glFinish();
  }
  state.counters["ms_per_frame"] =
      benchmark::Counter(double(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  resetEngine();
}

void BM_ConsoleFrame(benchmark::State& state) {
  frames(state, true);
}
void BM_ConsoleFrame_Baseline(benchmark::State& state) {
  frames(state, false);
}

}  // namespace

BENCHMARK(BM_ConsoleGuiPass_1000);
BENCHMARK(BM_ConsoleGuiPass_100000);
BENCHMARK(BM_ConsoleReceive);
BENCHMARK(BM_ConsoleFrame_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleFrame)->Unit(benchmark::kMillisecond);
