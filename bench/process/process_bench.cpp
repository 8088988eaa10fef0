// The demonstration as whole processes, each figure beside its floor, the two run in turn in the
// same benchmark and compared by their medians:
//
//   headless start to the first page   cafe-orsa --headless with a script that snapshots the
//                                      first page and ends, against png_floor (a process that
//                                      writes one PNG of a blank panel)
//   a check-box tap                    the same process with 20,000 taps on a beef dish more
//                                      than with none, per tap, against memcpy of the packed
//                                      panel (32,000 bytes)
//   the window's first frame           cafe-orsa in a window with a script that closes it at
//                                      once, at the scale it opens at and at 1, against
//                                      sdl_window_floor (a minimal SDL2 window of 640 x 400); its
//                                      peak memory against the headless run's and the floor's.
//                                      Needs an X server:
//                                      xvfb-run -s "-screen 0 1280x1024x24" process_bench
//
// Counters: floor (the floor's median, in the figure's unit), x_floor (median against median),
// peak_kb (the process's largest resident size).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double wallS = 0;
  double cpuS = 0;
  long peakKb = 0;
  int status = -1;
};

// Runs a command with its output thrown away, and tells its wall time, its CPU time (every
// thread) and its peak resident size.
Run RunCommand(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const std::string& e : env) envStrings.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  rusage use{};
  int status = 0;
  while (wait4(pid, &status, 0, &use) < 0) {
  }
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.wallS = d.count();
  run.cpuS = seconds(use.ru_utime) + seconds(use.ru_stime);
  run.peakKb = use.ru_maxrss;
  run.status = status;
  return run;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

std::string Folder() {
  static std::string dir = [] {
    char name[] = "/tmp/orsa-process-bench-XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

std::string WriteScript(const std::string& name, const std::string& text) {
  std::string path = Folder() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// The beef page, then `taps` taps on its first dish.
std::string TapScript(int taps) {
  std::string s = "tap 400 150\ntap 321 372\ntap 321 372\ntap 450 250\n";
  for (int i = 0; i < taps; ++i) s += "tap 60 98\n";
  return WriteScript("taps-" + std::to_string(taps) + ".script", s);
}

double MemcpyFloorS() {
  constexpr size_t kPacked = 32000;
  static std::vector<uint8_t> a(kPacked, 0x5A), b(kPacked);
  std::vector<double> s;
  for (int batch = 0; batch < 15; ++batch) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) {
      std::memcpy(b.data(), a.data(), kPacked);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
    }
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    s.push_back(d.count() / 2000);
  }
  return Median(s);
}

void Report(benchmark::State& state, const std::vector<double>& runs,
            const std::vector<double>& floors, double scale, long peakKb) {
  const double m = Median(runs), f = Median(floors);
  state.counters["floor"] = f * scale;
  state.counters["x_floor"] = f > 0 ? m / f : 0;
  if (peakKb) state.counters["peak_kb"] = static_cast<double>(peakKb);
}

void BM_HeadlessStartToFirstPage(benchmark::State& state) {
  const std::string script = WriteScript("first.script", "snapshot first\n");
  const std::string png = Folder() + "/floor.png";
  std::vector<double> runs, floors;
  long peak = 0;
  for (auto _ : state) {
    floors.push_back(RunCommand({ORSA_PNG_FLOOR, png}).wallS);
    Run r = RunCommand({ORSA_PROGRAM, "--headless", "--script", script, "--snapshots", Folder()});
    runs.push_back(r.wallS);
    peak = std::max(peak, r.peakKb);
    state.SetIterationTime(r.wallS);
  }
  Report(state, runs, floors, 1e3, peak);
}
BENCHMARK(BM_HeadlessStartToFirstPage)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_CheckBoxTap(benchmark::State& state) {
  constexpr int kTaps = 20000;
  const std::string none = TapScript(0), many = TapScript(kTaps);
  const double floor = MemcpyFloorS();
  std::vector<double> each;
  for (auto _ : state) {
    Run a = RunCommand({ORSA_PROGRAM, "--headless", "--script", none});
    Run b = RunCommand({ORSA_PROGRAM, "--headless", "--script", many});
    const double tap = std::max(0.0, (b.cpuS - a.cpuS) / kTaps);
    each.push_back(tap);
    state.SetIterationTime(tap);
  }
  Report(state, each, std::vector<double>{floor}, 1e9, 0);
}
BENCHMARK(BM_CheckBoxTap)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

#ifdef ORSA_WINDOW_FLOOR
void BM_FirstWindowFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X server (DISPLAY is not set)");
    return;
  }
  const std::string close = WriteScript("close.script", "close\n");
  const std::string first = WriteScript("first.script", "snapshot first\n");
  std::vector<double> runs, floors;
  long peak = 0, headlessPeak = 0, floorPeak = 0;
  for (auto _ : state) {
    Run floor = RunCommand({ORSA_WINDOW_FLOOR});
    floors.push_back(floor.wallS);
    floorPeak = std::max(floorPeak, floor.peakKb);
    const int scale = static_cast<int>(state.range(0));
    Run r = scale ? RunCommand({ORSA_PROGRAM, "--scale", std::to_string(scale), "--script", close})
                  : RunCommand({ORSA_PROGRAM, "--script", close});
    runs.push_back(r.wallS);
    peak = std::max(peak, r.peakKb);
    headlessPeak = std::max(headlessPeak, RunCommand({ORSA_PROGRAM, "--headless", "--script", first,
                                                      "--snapshots", Folder()})
                                              .peakKb);
    state.SetIterationTime(r.wallS);
  }
  Report(state, runs, floors, 1e3, peak);
  state.counters["headless_peak_kb"] = static_cast<double>(headlessPeak);
  state.counters["x_headless_peak"] =
      headlessPeak ? static_cast<double>(peak) / static_cast<double>(headlessPeak) : 0;
  state.counters["floor_peak_kb"] = static_cast<double>(floorPeak);
}
// At the scale the window opens at (the largest that fits the screen: 2 on 1280 x 1024), and at
// 1, the floor window's own size.
BENCHMARK(BM_FirstWindowFrame)
    ->ArgName("scale")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
