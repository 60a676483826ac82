// `korva pack` of a whole game project, as a separate process, against `tar -cf` of the same folder:
// 5,000 files, 300 MB (Lua scripts, JSON data, PNG pictures, WAV sounds, prefabs, binary files of 20 KB
// to 10 MB), generated once into a temporary folder and removed at the end.
// BM_PackProject: a fresh pack (4 workers) vs BM_TarProject; BM_RepackProject: the same pack again with
// nothing changed vs the fresh pack; BM_PackPeakRss: the packing process's peak resident memory
// (wait4's ru_maxrss) for the project and for a project twice its size (its files linked twice).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"

// Measures child processes working on a generated folder tree. The tree is built on the first call
// of project(), and doubleProject() links a larger one from it; both live in one scratch folder
// that a global object removes at exit. run() starts a program, waits for it and returns its exit
// status and peak memory, and check() turns a failure into a skipped benchmark. The fresh pack and
// the repack share the output folder "out", so each clears it before it relies on its state.
// Children inherit this process's environment through environ.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWorkers = 4;

// The process id in the name keeps runs started side by side out of each other's files.
const fs::path& scratch() {
  static const fs::path dir = fs::temp_directory_path() / ("korva-bench-project-" + std::to_string(::getpid()));
  return dir;
}

struct RemoveScratch {
  // Calling scratch() here completes its static path before this object is constructed. Statics
  // are destroyed in reverse order, so the path still exists when the destructor needs it.
  RemoveScratch() { scratch(); }
  ~RemoveScratch() {
    // The error_code overload reports failure without throwing, which would end the program if it
    // left a destructor.
    std::error_code ec;
    fs::remove_all(scratch(), ec);
  }
} removeScratch;

// A small deterministic generator (xorshift64*), so every run packs the same bytes.
struct Random {
  // Must not be zero: the shifts and xors would then yield zero for ever.
  uint64_t s;
  uint64_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 2685821657736338717ull;
  }
  // Both ends are included, so between(2, 4) gives 2, 3 or 4. lo must not exceed hi; hi = lo - 1
  // would divide by zero.
  int between(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
  void fill(std::string& bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      uint64_t v = next();
      std::memcpy(bytes.data() + i, &v, 8);
    }
    for (; i < bytes.size(); ++i) bytes[i] = char(next());
  }
};

void write(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Spreads modules over folders a to z: 0 is a, 25 is z, 26 is a again. The scripts and the prefabs
// that name them both use it, so their paths agree.
char folderName(int i) { return char('a' + i % 26); }

std::string wav(Random& r) {
  // The length runs from a quarter of a second to one and a half: 11,025 to 66,150 frames. Each
  // initialiser here uses the ones before it, so their order matters.
  int channels = r.between(1, 2), rate = 44100, frames = r.between(rate / 4, rate * 3 / 2);
  uint32_t data = uint32_t(frames * channels * 2);
  std::string out;
  // Appends the bytes in the host's order, which matches WAV's little-endian fields on a
  // little-endian machine.
  auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  out += "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
  // for the data header make 36. A mono sound of 11,025 frames has 22,050 data bytes, so 22,086 is
  // written here.
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(rate));
  u32(uint32_t(rate * channels * 2));
  u16(uint16_t(channels * 2));
  u16(16);
  out += "data";
  u32(data);
  double pitch = 200 + double(r.between(0, 800));
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      // The sine reaches 8000 and the noise 1000 either way, so a sample stays within 9000 and
      // fits 16 bits.
      double v = std::sin(2 * M_PI * pitch * f / rate) * 8000 + double(int(r.next() % 2001) - 1000);
      u16(uint16_t(int16_t(v)));
    }
  return out;
}

std::string png(Random& r) {
  int w = 16 << r.between(2, 4), h = 16 << r.between(2, 4);  // 64..256 pixels a side
  std::vector<korva::Color32> pixels(size_t(w) * size_t(h));
  uint8_t tint = uint8_t(r.next());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Noise of 0 to 31 varies red and alpha. Red may wrap: at x = 63 of 64, 251 + 31 is stored
      // as 26. Alpha stays between 224 and 255.
      uint8_t noise = uint8_t(r.next() & 31);
      pixels[size_t(y) * size_t(w) + size_t(x)] = {uint8_t(x * 255 / w + noise), uint8_t(y * 255 / h), tint,
                                                   uint8_t(255 - noise)};
    }
  std::vector<uint8_t> bytes = korva::encodePng(w, h, pixels);
  return {bytes.begin(), bytes.end()};
}

// Makes the project: about 300 MB in 5,000 files in 80 bundles.
void generate(const fs::path& root) {
  Random r{0x9E3779B97F4A7C15ull};
  long long total = 0;
  // Files written through put are counted in total, from which the size of the filler files is
  // worked out at the end.
  auto put = [&](const fs::path& rel, const std::string& bytes) {
    write(root / rel, bytes);
    total += (long long)bytes.size();
  };
  put("lua/Update/LuaGame.lua", "LuaGame = {}\nfunction LuaGame.Start() end\nreturn LuaGame\n");
  for (int i = 0; i < 1499; ++i) {
    std::string text = "-- module " + std::to_string(i) + "\nlocal M = {}\n";
    int lines = r.between(40, 160);
    for (int l = 0; l < lines; ++l)
      text += "function M.step" + std::to_string(l) + "(x) return x * " + std::to_string(r.between(1, 99)) +
              " + " + std::to_string(l) + " end\n";
    text += "return M\n";
    put("lua/Game/" + std::string(1, folderName(i)) + "/Mod" + std::to_string(i) + ".lua", text);
  }
  for (int i = 0; i < 1000; ++i) {
    std::string text = "{\"id\": " + std::to_string(i) + ", \"rows\": [";
    int rows = r.between(40, 200);
    for (int k = 0; k < rows; ++k) text += (k ? ", " : "") + std::to_string(r.next() % 100000);
    text += "]}\n";
    put("assets/data/part" + std::to_string(i % 20) + "/row" + std::to_string(i) + ".json", text);
  }
  for (int i = 0; i < 1200; ++i)
    put("assets/ui/sheet" + std::to_string(i % 24) + "/pic" + std::to_string(i) + ".png", png(r));
  for (int i = 0; i < 300; ++i)
    put("assets/sound/pack" + std::to_string(i % 10) + "/sfx" + std::to_string(i) + ".wav", wav(r));
  // Prefabs, each binding a script module and showing a picture.
  for (int i = 0; i < 50; ++i) {
    // The ranges and the folder arithmetic must match the loops that wrote the pictures and
    // modules, or prefabs would name files that do not exist. Picture 30 is in sheet6 and module
    // 30 in folder e.
    int pic = r.between(0, 1199), mod = r.between(0, 1498);
    std::string text = "{\"name\": \"P" + std::to_string(i) + "\", \"rect\": true, \"components\": [" +
                       "{\"type\": \"Image\", \"fields\": {\"m_Sprite\": \"assets/ui/sheet" +
                       std::to_string(pic % 24) + "/pic" + std::to_string(pic) + ".png#pic" + std::to_string(pic) +
                       "\"}}, {\"type\": \"CLuaTableBehaviour\", \"fields\": {\"m_strLuaPathFileName\": \"Game/" +
                       std::string(1, folderName(mod)) + "/Mod" + std::to_string(mod) + "\"}}]}\n";
    put("assets/prefabs/p" + std::to_string(i % 5) + "/thing" + std::to_string(i) + ".prefab", text);
  }
  std::string bytes;
  for (int i = 0; i < 10; ++i) {  // large files: cut-scenes, level data
    bytes.resize(size_t(10) << 20);
    r.fill(bytes);
    put("assets/movies/intro/clip" + std::to_string(i) + ".bin", bytes);
  }
  // Binary files fill the rest up to 300 MB.
  constexpr int kBinaries = 940;
  long long left = (300ll << 20) - total;
  for (int i = 0; i < kBinaries; ++i) {
    // The share is the average still needed per file. Sizes vary from a quarter to seven quarters
    // of it, and the last file takes exactly what is left, so the total comes to 300 MiB. With two
    // files and 800,000 bytes left, the first gets 100,000 to 700,000. Even the largest draw is at
    // most seven eighths of the remainder, so it never runs out early.
    long long share = left / (kBinaries - i);
    bytes.resize(size_t(i + 1 == kBinaries ? share : r.between(int(share / 4), int(share * 7 / 4))));
    r.fill(bytes);
    put("assets/bin/level" + std::to_string(i % 20) + "/blob" + std::to_string(i) + ".bin", bytes);
    left -= (long long)bytes.size();
  }
}

// The project, made once.
const fs::path& project() {
  static const fs::path dir = [] {
    fs::path d = scratch() / "project";
    generate(d);
    return d;
  }();
  return dir;
}

// The project twice over: every file linked under its own path and under a copy's ("lua/Game2/...",
// "assets/ui2/..."), so it has twice the files, bytes and bundles without writing them again.
const fs::path& doubleProject() {
  static const fs::path dir = [] {
    fs::path d = scratch() / "project2";
    const fs::path& one = project();
    for (const auto& e : fs::recursive_directory_iterator(one)) {
      if (!e.is_regular_file()) continue;
      fs::path rel = e.path().lexically_relative(one);
      fs::path copy;
      // Only the second path component gets the suffix: assets/ui/sheet0/pic0.png becomes
      // assets/ui2/sheet0/pic0.png. The top folders lua and assets keep their names.
      for (auto it = rel.begin(); it != rel.end(); ++it)
        copy /= std::distance(rel.begin(), it) == 1 ? fs::path(it->string() + "2") : *it;
      for (const fs::path& to : {rel, copy}) {
        fs::create_directories((d / to).parent_path());
        // Hard links work only within one file system, which holds because both trees are under
        // scratch().
        fs::create_hard_link(e.path(), d / to);
      }
    }
    return d;
  }();
  return dir;
}

// Runs a program to its end with stdout and stderr on /dev/null; its exit status and peak memory (kB).
struct Ran {
  // Stays -1 when the program could not be started, which check() reports like any other failure.
  int status = -1;
  long peakKb = 0;
};
// The arguments are taken by value because argv needs writable character pointers. They point into
// this copy, which must not change until the spawn is done.
Ran run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  Ran out;
  // posix_spawn does not search PATH, so the first argument has to be a path to the program.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    struct rusage use {};
    int status = 0;
    // A signal can interrupt the wait, so it is repeated. wait4 reports the usage of this one
    // child, so an earlier, larger process cannot raise the peak.
    while (::wait4(pid, &status, 0, &use) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gets 128 plus its number, as in a shell: signal 9 gives 137.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    out.peakKb = use.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  return out;
}

Ran pack(const fs::path& from, const fs::path& to) {
  return run({KORVA_BINARY, "pack", "--jobs", std::to_string(kWorkers), from.string(), to.string()});
}

// On false the caller must leave its timing loop, since the benchmark has then been marked as
// failed.
bool check(benchmark::State& state, const Ran& r, const char* what) {
  if (r.status == 0) return true;
  state.SkipWithError((std::string(what) + " exited with " + std::to_string(r.status)).c_str());
  return false;
}

void BM_PackProject(benchmark::State& state) {
  fs::path from = project(), out = scratch() / "out";
  for (auto _ : state) {
    state.PauseTiming();
    // Without this, iterations after the first would find the previous output and measure a
    // repack.
    fs::remove_all(out);
    state.ResumeTiming();
    if (!check(state, pack(from, out), "korva pack")) break;
  }
}

void BM_TarProject(benchmark::State& state) {
  fs::path from = project(), tar = scratch() / "project.tar";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(tar);
    state.ResumeTiming();
    if (!check(state, run({"/usr/bin/tar", "-cf", tar.string(), "-C", from.string(), "."}), "tar")) break;
  }
}

void BM_RepackProject(benchmark::State& state) {
  fs::path from = project(), out = scratch() / "out";
  fs::remove_all(out);
  // Fills the output once, untimed, so that each timed pack starts from an up-to-date result.
  if (!check(state, pack(from, out), "korva pack")) return;
  for (auto _ : state)
    if (!check(state, pack(from, out), "korva pack")) break;
}

void BM_PackPeakRss(benchmark::State& state) {
  fs::path out = scratch() / "out-rss";
  double one = 0, two = 0;
  for (auto _ : state) {
    // Both projects are created while this list is built, before the first pack. Each is paired
    // with the variable that receives its peak.
    for (auto [from, peak] : {std::pair{project(), &one}, std::pair{doubleProject(), &two}}) {
      fs::remove_all(out);
      Ran r = pack(from, out);
      if (!check(state, r, "korva pack")) return;
      *peak = double(r.peakKb) / 1024;
    }
  }
  state.counters["peak_rss_MiB"] = std::max(one, two);
  state.counters["peak_rss_1x_MiB"] = one;
  state.counters["peak_rss_2x_MiB"] = two;
  // Near 1 means memory does not grow with the project; near 2 means it grows in proportion. Peaks
  // of 120 and 180 MiB give 1.5.
  state.counters["rss_2x_over_1x"] = two / one;
}

// Real time is needed because the work happens in a child process, whose CPU time is not counted
// as this one's.
BENCHMARK(BM_TarProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepackProject)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration is enough, as the result is the memory counters and not the time.
BENCHMARK(BM_PackPeakRss)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
