#pragma once
// A main() for benchmark programs that compare against a baseline measured in the same run: after the
// usual console report it prints cost ratios between named benchmarks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace korva::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  RatioReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        m_seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration of the benchmark function, or 0 when it did not run.
  double seconds(const std::string& function) const {
    auto it = m_seconds.find(function);
    return it == m_seconds.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> m_seconds;
};

struct Ratio {
  const char* what;
  std::string measured, baseline;  // benchmark function names
  bool higherIsBetter;             // false: measured costs at most `target` times the baseline's time
  double target;
};

// Runs the benchmarks, then prints each ratio with its target; returns the exit code.
inline int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Ratio& r : ratios) {
    double m = reporter.seconds(r.measured), b = reporter.seconds(r.baseline);
    if (m <= 0 || b <= 0) continue;
    double value = r.higherIsBetter ? b / m : m / b;
    bool met = r.higherIsBetter ? value >= r.target : value <= r.target;
    std::printf("%s: %.2f (target %s %.2f) %s\n", r.what, value, r.higherIsBetter ? ">=" : "<=", r.target,
                met ? "met" : "NOT MET");
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace korva::bench
