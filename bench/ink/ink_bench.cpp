// Speed of character recognition, and the full writer-independent score of the test writers'
// digits (as counters: accuracy, declined, worst writer, worst class) at panel resolution and at
// the field heights 12 and 16.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ink/bench_inks.h"
#include "penlib/ink/pen_data.h"
#include "penlib/ink/recognizer.h"

namespace ink = penlib::ink;

namespace {

// A file is read at its first request and kept for the life of the process, so the benchmarks
// share one copy. Map nodes do not move when others are added, which keeps the returned reference
// valid. A failed read leaves an empty vector in the cache: callers test for that, and later calls
// do not try the file again.
const std::vector<ink::PenSegment>& Load(const char* name) {
  static std::map<std::string, std::vector<ink::PenSegment>> cache;
  auto [it, fresh] = cache.try_emplace(name);
  if (fresh) {
    std::string error;
    if (!ink::ReadPenDataFile(std::string(ORSA_SOURCE_DIR "/data/pendigits/") + name, it->second,
                              error))
      it->second.clear();
  }
  return it->second;
}

void BmRecognizeCharacter(benchmark::State& state) {
  const auto& digits = Load("pendigits-orig.tes");
  if (digits.empty()) {
    state.SkipWithError("test digits missing");
    return;
  }
  // Ink as a 16-pixel field holds it, cycling through the first 200 test digits.
  const auto inks = orsa_bench::FieldCharacters(digits);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ink::RecognizeCharacter(inks[i]));
    i = (i + 1) % inks.size();
  }
  state.counters["model_bytes"] = static_cast<double>(ink::ModelBytes());
  char label[64];
  const orsa_bench::Digests d = orsa_bench::ReadingsDigests(inks);
  std::snprintf(label, sizeof label, "characters %08x probabilities %08x", d.characters,
                d.probabilities);
  state.SetLabel(label);
}
BENCHMARK(BmRecognizeCharacter)->Unit(benchmark::kMicrosecond);

void BmRecognizeEntry(benchmark::State& state) {
  const auto& digits = Load("pendigits-orig.tes");
  if (digits.size() < 3) {
    state.SkipWithError("test digits missing");
    return;
  }
  // Three digits side by side in a 16-pixel field.
  const auto field = orsa_bench::ThreeDigitEntry(digits);
  for (auto _ : state) benchmark::DoNotOptimize(ink::RecognizeEntry(field, {16}));
}
BENCHMARK(BmRecognizeEntry)->Unit(benchmark::kMicrosecond);

// Arg: field height in pixels, 0 = the digitiser's own resolution.
void BmTestWritersScore(benchmark::State& state) {
  const auto& digits = Load("pendigits-orig.tes");
  if (digits.empty()) {
    state.SkipWithError("test digits missing");
    return;
  }
  const int height = static_cast<int>(state.range(0));
  int right = 0, declined = 0;
  std::map<int, std::pair<int, int>> writers;
  std::map<std::string, std::pair<int, int>> classes;
  for (auto _ : state) {
    // The tallies start afresh with each pass, so the counters describe one pass however many are
    // run.
    right = declined = 0;
    writers.clear();
    classes.clear();
    for (const auto& d : digits) {
      const auto m = height > 0 ? ink::RecognizeCharacter(ink::ScaleToHeight(d.strokes, height))
                                : ink::RecognizeCharacter(d.strokes);
      // A zero character means the recognizer declined. It counts as not right and is also tallied
      // on its own, so what accuracy and declined leave of 100% is the share misread.
      const bool ok = m.ch != 0 && std::string(1, m.ch) == d.label;
      right += ok;
      declined += m.ch == 0;
      // In each pair the first number is the digits read right and the second the digits tried; a
      // new key starts at 0 and 0.
      writers[d.writer].first += ok;
      ++writers[d.writer].second;
      classes[d.label].first += ok;
      ++classes[d.label].second;
    }
  }
  // 100 is the highest score possible, so the minimum can start there. An entry exists only once a
  // digit was counted in it, so no division is by zero; 45 right of 50 gives 90.
  double worstWriter = 100.0, worstClass = 100.0;
  for (const auto& [w, t] : writers)
    worstWriter = std::min(worstWriter, 100.0 * t.first / t.second);
  for (const auto& [c, t] : classes) worstClass = std::min(worstClass, 100.0 * t.first / t.second);
  state.counters["accuracy%"] = 100.0 * right / static_cast<double>(digits.size());
  state.counters["declined%"] = 100.0 * declined / static_cast<double>(digits.size());
  state.counters["worstWriter%"] = worstWriter;
  state.counters["worstClass%"] = worstClass;
}
BENCHMARK(BmTestWritersScore)
    ->Arg(0)
    ->Arg(12)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
