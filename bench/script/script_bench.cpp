// Playing one long `type` line key by key, as a player hands it to a backend: the time per key
// stays the same however long the line (it once grew with the line's length).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "host/core/script.h"

namespace {

void BM_PlayALongTypeLine(benchmark::State& state) {
  const std::string text = "type " + std::string(static_cast<size_t>(state.range(0)), '7') + "\n";
  std::string error;
  auto commands = script::Parse(text, "bench", error);
  std::optional<script::Script> steps;
  if (commands) steps = script::Expand(*commands, "bench", error);
  if (!steps) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    script::Player player(*steps);
    long keys = 0;
    while (!player.Ended()) keys += player.Take().event.key;
    benchmark::DoNotOptimize(keys);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlayALongTypeLine)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
