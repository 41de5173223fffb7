#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "frame/toolframe.h"
#include "harness/scenario.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// A program up to its main loop, in its own directory, with the work files made.
struct ReadyProgram {
  Scenario scenario;
  ReadyProgram() {
    scenario.move(160, 150);
    scenario.run();
  }
  Program& p() { return scenario.program(); }
};

void BM_SwitchViewRoundTrip(benchmark::State& state) {
  ReadyProgram ready;
  for (auto _ : state) {
    SwitchView(ready.p());
    SwitchView(ready.p());
  }
}
BENCHMARK(BM_SwitchViewRoundTrip)->Unit(benchmark::kMicrosecond);

// The start's work-file set-up in a directory with a deep tree beneath it (a home directory,
// say): it looks at nothing but its own names and its list of temporaries, so the tree's size
// must not show.
void BM_WorkFileSetUpAboveADeepTree(benchmark::State& state) {
  ReadyProgram ready;
  const std::filesystem::path dir = ready.scenario.dir();
  for (int chain = 0; chain < state.range(0); ++chain) {
    std::filesystem::path at = dir / "tree" / std::to_string(chain);
    for (int depth = 0; depth < 20; ++depth) at /= "d";
    std::filesystem::create_directories(at);
  }
  for (auto _ : state) SetUpWorkFiles(ready.p());
  state.counters["directories"] = static_cast<double>(state.range(0) * 20);
}
BENCHMARK(BM_WorkFileSetUpAboveADeepTree)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ToolEntry(benchmark::State& state) {
  ReadyProgram ready;
  for (auto _ : state) ToolEntry(ready.p(), WriteBlockFile::Yes);
}
BENCHMARK(BM_ToolEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace morvin
