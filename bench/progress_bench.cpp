// Cost of progress reporting: each Progress::step is one slot-2 lock, one
// shmget/IPC_STAT/shmat/shmdt and one unlock, so it belongs on per-package
// paths only, never on per-line or per-byte ones.
//
// It uses the real lock file and segment key, so it runs only inside the
// test sandbox (private /tmp and IPC namespace).
#include <benchmark/benchmark.h>
#include <sys/shm.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/lock.h"
#include "core/progress.h"
#include "log/log.h"
#include "tests/sandbox/in_sandbox.h"

namespace {

using sandbox::in_sandbox;

// A report as the package installers make it (the debug line is not written:
// the file threshold is 2 without --debug, and no log file is open).
void BM_ProgressStep(benchmark::State& state) {
  Progress::stage(Progress::kInst, 0);
  const std::string id = "install_install_package";
  const std::string title = "Installing package foo-1.2.3-1.x86_64.rpm";
  for (auto _ : state) Progress::step(id, title);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgressStep)->Unit(benchmark::kMicrosecond);

// The parts of one step: an access that changes nothing, and the slot-2 lock
// alone.
void BM_StatusAccess(benchmark::State& state) {
  for (auto _ : state) {
    StatusShm shm;
    benchmark::DoNotOptimize(shm.record().step);
  }
}
BENCHMARK(BM_StatusAccess)->Unit(benchmark::kMicrosecond);

void BM_Slot2LockAlone(benchmark::State& state) {
  for (auto _ : state) Lock lock(2, true);
}
BENCHMARK(BM_Slot2LockAlone)->Unit(benchmark::kMicrosecond);

// Cancellation checkpoint with nothing pending: what every checkpoint costs.
void BM_CheckCancelIdle(benchmark::State& state) {
  Progress::resetCancel();
  for (auto _ : state) Progress::checkCancel();
}
BENCHMARK(BM_CheckCancelIdle);

}  // namespace

int main(int argc, char** argv) {
  if (!in_sandbox()) {
    std::fprintf(stderr,
                 "progress_bench uses the real lock file and segment key; run it inside "
                 "tests/sandbox/run-in-sandbox\n");
    return 2;
  }
  Log::setFileThreshold(2);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The segment goes with the sandbox's IPC namespace; remove it anyway.
  int id = ::shmget(StatusShm::kKey, 0, 0);
  if (id >= 0) ::shmctl(id, IPC_RMID, nullptr);
  return 0;
}
