// Advancing 10,000 running float tweens (OutQuad, looping forever) once a frame, against the plain loop a
// programmer would write for it: 10,000 floats, each with its own elapsed time, eased inline.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/frame/Player.h"
#include "engine/tween/Tweens.h"

namespace {

constexpr int kCount = 10000;
constexpr double kDt = 1.0 / 60;

void BM_Tweens_Baseline(benchmark::State& state) {
  std::vector<float> values(kCount, 0.f), from(kCount), to(kCount), elapsed(kCount, 0.f);
  for (int i = 0; i < kCount; ++i) {
    from[size_t(i)] = float(i);
    to[size_t(i)] = float(i) + 10;
  }
  for (auto _ : state) {
    // Each float keeps its own time in one-second loops, as each tween does.
    for (size_t i = 0; i < values.size(); ++i) {
      float e = elapsed[i] + float(kDt);
      if (e >= 1) e -= 1;
      elapsed[i] = e;
      float u = 1 - e;  // OutQuad: 1 - (1 - t)^2
      values[i] = from[i] + (to[i] - from[i]) * (1 - u * u);
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Tweens_Baseline);

void BM_Tweens(benchmark::State& state) {
  korva::resetEngine();
  std::vector<float> values(kCount, 0.f);
  for (int i = 0; i < kCount; ++i) {
    float* v = &values[size_t(i)];
    *v = float(i);
    korva::Tweens::To<float>([v] { return *v; }, [v](float x) { *v = x; }, float(i) + 10, 1.f)
        ->SetEase(korva::Ease::OutQuad)
        .SetLoops(-1);
  }
  korva::TweenRunner::update(0, 0);  // the tweens take their start values
  for (auto _ : state) {
    korva::TweenRunner::update(kDt, kDt);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.counters["running"] = korva::TweenRunner::count();
  state.counters["quick"] = korva::TweenRunner::quickCount();
  korva::resetEngine();
}
BENCHMARK(BM_Tweens);

}  // namespace
