// The visit logs' summary as the sales team runs it: the whole cafe-orsa-visits command on a
// million lines of a long show (four stands, the endings in the mix a soak of the kiosk gives),
// and on lines near and past the reader's limit. Each run reports the command's time and its
// peak memory (the child's own, from wait4); the goals are 2 s and 64 MB for the million lines,
// and the same memory whatever the lines' lengths.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("orsa-visits-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string Time(long seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// One line as the kiosk writes it; `kind` picks the ending, from the soak's mix.
std::string Line(long i, long start) {
  static const char* const kStands[] = {"hall-a", "hall-b", "lobby", "booth-12"};
  int kind = static_cast<int>(i * 37 % 100);
  std::string ended = kind < 11   ? "quit"
                      : kind < 54 ? "idle reset"
                      : kind < 77 ? "attract loop"
                      : kind < 93 ? "attract played"
                      : kind < 99 ? "attract stopped"
                                  : "crash";
  bool attract = ended == "attract played" || ended == "attract stopped";
  long inputs = ended == "attract loop" || ended == "attract played" ? 0 : 5 + i % 90;
  std::string pages = "{\"page\":\"intro\",\"ms\":5000},{\"page\":\"instructions\",\"ms\":9000}";
  std::string order = "\"dishes\":[],\"subtotal\":\"\",\"tax\":\"\",\"tip\":\"\",\"total\":\"\"";
  if (ended == "quit") {
    pages +=
        ",{\"page\":\"entree\",\"ms\":8000},{\"page\":\"beef\",\"ms\":12000},{\"page\":"
        "\"extras\",\"ms\":20000},{\"page\":\"nutrition\",\"ms\":15000},{\"page\":\"check\","
        "\"ms\":40000},{\"page\":\"closing\",\"ms\":8000},{\"page\":\"final\",\"ms\":7000}";
    order =
        "\"dishes\":[{\"dish\":\"French Onion\",\"price\":\"3.25\"},{\"dish\":\"Caesar "
        "Salad\",\"price\":\"2.50\"},{\"dish\":\"Boeuf Bourgignon\",\"price\":\"12.50\"},"
        "{\"dish\":\"Wine\",\"price\":\"2.25\"},{\"dish\":\"Cheesecake\",\"price\":\"2.25\"}],"
        "\"subtotal\":\"22.75\",\"tax\":\"1.36\",\"tip\":\"3.41\",\"total\":\"27.52\"";
  }
  long ms = 30000 + i % 200000;
  std::string line = "{\"stand\":\"" + std::string(kStands[i % 4]) + "\",\"start\":\"" +
                     Time(start) + "\",\"end\":\"" + Time(start + ms / 1000) +
                     "\",\"ms\":" + std::to_string(ms) + ",\"ended\":\"" + ended + "\"";
  if (ended == "crash") line += ",\"signal\":11";
  line += std::string(",\"attract\":") + (attract ? "true" : "false") +
          ",\"inputs\":" + std::to_string(inputs);
  if (inputs) {
    line += ",\"firstInputMs\":" + std::to_string(1000 + i % 5000) +
            ",\"lastInputMs\":" + std::to_string(ms - 1000);
  }
  line += std::string(",\"hand\":\"") + (i % 9 == 0 ? "left" : "right") + "\",\"pages\":[" + pages +
          "],\"order\":{" + order + "},\"handwriting\":{\"taken\":" + std::to_string(i % 3) +
          ",\"declined\":" + std::to_string(i % 2) +
          "},\"notices\":[\"instructions\"],\"calculator\":" + std::to_string(i % 2) + "}\n";
  return line;
}

const fs::path& MillionLines() {
  static const fs::path log = [] {
    fs::path p = Folder() / "million.log";
    std::ofstream out(p);
    long start = 1773478800;  // 2026-03-14
    for (long i = 0; i < 1'000'000; ++i) {
      out << Line(i, start);
      start += 20 + i % 60;
    }
    return p;
  }();
  return log;
}

// Lines of every length: a thousand of a show's, thirty just within the reader's limit (1 MiB),
// and one of 24 MB, past it.
const fs::path& LongLines() {
  static const fs::path log = [] {
    fs::path p = Folder() / "long.log";
    std::ofstream out(p);
    for (long i = 0; i < 1000; ++i) out << Line(i, 1773478800 + i * 60);
    const std::string filler(1'000'000, 'x');
    for (int i = 0; i < 30; ++i) {
      out << "{\"ended\":\"quit\",\"inputs\":3,\"note\":\"" << filler << "\"}\n";
    }
    out << "{\"ended\":\"quit\",\"note\":\"" << std::string(24'000'000, 'y') << "\"}\n";
    return p;
  }();
  return log;
}

// What one run of the command took.
struct Run {
  double seconds = 0;     // real time
  double cpuSeconds = 0;  // processor time, every thread's (steadier on a busy machine)
  double peakMb = 0;      // resident memory at its peak
};

// Runs the command with `args`; false when it failed.
bool RunSummary(const std::vector<std::string>& args, Run& run) {
  std::vector<char*> argv;
  std::string command = ORSA_VISITS;
  argv.push_back(command.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return false;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpuSeconds = cpu(usage.ru_utime) + cpu(usage.ru_stime);
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The median run's figures; with `goal`, whether they are within 2 s and 64 MB.
void Report(benchmark::State& state, std::vector<Run> runs, bool goal) {
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  const Run& run = runs[runs.size() / 2];
  state.counters["median_s"] = run.seconds;
  state.counters["cpu_s"] = run.cpuSeconds;
  state.counters["peak_MB"] = run.peakMb;
  if (goal)
    state.SetLabel(run.seconds <= 2 && run.peakMb <= 64 ? "within the goal" : "OVER THE GOAL");
}

void BM_SummaryOfAMillionLines(benchmark::State& state) {
  std::vector<std::string> args;
  if (state.range(0)) {
    args = {"--csv", (Folder() / "million.csv").string(), "--html",
            (Folder() / "million.html").string()};
  }
  args.push_back(MillionLines().string());
  std::vector<Run> runs;
  for (auto _ : state) {
    Run run;
    if (!RunSummary(args, run)) {
      state.SkipWithError("cafe-orsa-visits failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    runs.push_back(run);
  }
  // The goal is the table's; the CSV rows and the page are told beside it.
  Report(state, runs, state.range(0) == 0);
}
BENCHMARK(BM_SummaryOfAMillionLines)
    ->ArgName("csv_and_page")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_SummaryOfLongLines(benchmark::State& state) {
  std::vector<Run> runs;
  for (auto _ : state) {
    Run run;
    if (!RunSummary({LongLines().string()}, run)) {
      state.SkipWithError("cafe-orsa-visits failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    runs.push_back(run);
  }
  Report(state, runs, true);
}
BENCHMARK(BM_SummaryOfLongLines)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Folder());
  return 0;
}
