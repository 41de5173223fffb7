#include <benchmark/benchmark.h>

#include <filesystem>

#include "harness/scenario.h"
#include "frame/toolframe.h"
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

void BM_ToolEntry(benchmark::State& state) {
  ReadyProgram ready;
  for (auto _ : state) ToolEntry(ready.p(), WriteBlockFile::Yes);
}
BENCHMARK(BM_ToolEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace morvin
