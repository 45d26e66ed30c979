// Key to dispatch on the punch screen: a key delivered to the front form goes through the key queue
// (timers restarted, queued, handed on) to the mode dispatcher. Measured in a mode without a section
// (nothing but the queue and the dispatch) and in idle mode Employee with a key it only logs.
// A worker's punch: from the last digit of his number to the committed current row; cpu_ms is the
// GUI thread's processor time of the same span.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <stdlib.h>

#include "bench/BenchTerminal.h"
#include "host/Host.h"
#include "host/Program.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/Embedded.h"
#include "platform/db/Query.h"
#include "platform/sys/Clock.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/Settings.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"

namespace {

TEmployee& punchScreenForBench() { return *benchTerminal().screen; }

void dispatchKeys(benchmark::State& state, punch::Mode mode, uint16_t key) {
  TEmployee& e = punchScreenForBench();
  e.setMode(mode);
  int64_t handed = 0;
  e.keyObserver = [&](uint16_t, th::ShiftState) { ++handed; };
  for (auto _ : state) th::app().keyDown(key, 0);
  e.keyObserver = nullptr;
  if (handed != state.iterations()) state.SkipWithError("a key was not handed on exactly once");
  state.SetItemsProcessed(state.iterations());
}

void BM_KeyToDispatch(benchmark::State& s) { dispatchKeys(s, mode::Punch, 55); }
void BM_KeyToDispatchIdleIgnoredKey(benchmark::State& s) {
  punchScreenForBench().showWorkerDigits("1234");  // a complete number: further digits are ignored
  dispatchKeys(s, mode::Employee, 55);
}

// A first punch of worker 5000 each time: identification, default activity and location, the row with
// its lookups, the thank-you screen, the current row's transaction. The designed 3 s wait that follows
// runs on a virtual clock and is not part of the figure, which ends at the commit of the current row.
void BM_LastDigitToCommittedRow(benchmark::State& state) {
  TEmployee& e = punchScreenForBench();
  auto direct = th::db::openSqlite(benchTerminal().dbFolder, [] { return th::clock().now(); });
  static bool seeded = false;
  if (!seeded) {
    for (const char* row :
         {"INSERT INTO KWX2.EMPLOYEE (EMPLOYEE, STATUS, FIRSTNAME, LASTNAME, DEFAULTACTIVITY) VALUES (5000, 1, 'Bench', "
          "'Worker', 100)"})
      direct->run(row, {}, false);
    seeded = true;
  }
  th::VirtualClock virtualClock(th::clock().now());
  th::setClock(&virtualClock);
  std::chrono::steady_clock::time_point committed{};
  double committedCpu = 0, cpu = 0;
  th::db::setTraceHook([&](const std::string& event) {
    if (event.rfind("commit", 0) != 0) return;
    committed = std::chrono::steady_clock::now();
    committedCpu = threadCpuMs();
  });
  for (auto _ : state) {
    direct->run("DELETE FROM KWX2.WORKDATA WHERE EMPLOYEE = 5000", {}, false);
    e.setMode(mode::Employee);
    e.showWorkerDigits("");
    for (uint16_t key : {53, 48, 48}) th::app().keyDown(key, 0);
    committed = {};
    const double cpuStart = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    th::app().keyDown(48, 0);
    if (committed == std::chrono::steady_clock::time_point{}) {
      state.SkipWithError("the punch was not committed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(committed - start).count());
    cpu += committedCpu - cpuStart;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  th::db::setTraceHook(nullptr);
  th::setClock(nullptr);
  state.counters["resident_MB"] = th::sys::residentMegabytes();
}

}  // namespace

BENCHMARK(BM_KeyToDispatch);
BENCHMARK(BM_KeyToDispatchIdleIgnoredKey);
BENCHMARK(BM_LastDigitToCommittedRow)->UseManualTime()->Unit(benchmark::kMillisecond);
// A kiosk's first hundred punches: the resident memory after them.
BENCHMARK(BM_LastDigitToCommittedRow)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
