// The lookups that a site's history could make grow: the location step's paths of the terminal's
// greenhouse this week (SDQuery37) and the identification of one worker (SDQuery1), as the punch
// screen writes their lines, on the demo site and on a site with 100 times its workers, paths and
// punch history (built once, beside the benchmark terminal's demo folder).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BigSite.h"
#include "platform/db/Query.h"

namespace {

// The big site under its own name, beside the demo site.
const std::string& bigDatabase() {
  bigsite::site();
  static const std::string name = "BIG";
  return name;
}

// The design's lines of a punch-screen query, with the lines the step writes.
void stepQuery(th::db::Query& q, int n, const std::vector<std::pair<size_t, std::string>>& written,
               const std::string& database) {
  q.setLines(benchTerminal().screen->query(n).lines());
  for (const auto& [line, text] : written) q.setLine(line, text);
  q.setDatabaseName(database);
}

void runStep(benchmark::State& state, int n, const std::vector<std::pair<size_t, std::string>>& written) {
  const std::string database = state.range(0) ? bigDatabase() : "DEMO";
  th::db::Query q("Step" + std::to_string(n));
  stepQuery(q, n, written, database);
  int rows = 0;
  for (auto _ : state) {
    q.close();
    q.open();
    rows = q.recordCount();
  }
  state.SetLabel(state.range(0) ? "100 x demo" : "demo");
  state.counters["rows"] = rows;
}

// The paths of greenhouse 1 this week for terminal 101.
void BM_LocationStepPaths(benchmark::State& state) { runStep(state, 37, {{27, "0101"}}); }
// Worker 1001, not punched in today, no fingerprint rule.
void BM_IdentificationWorker(benchmark::State& state) {
  runStep(state, 1,
          {{4, "(SELECT EMPLOYEE FROM KWX2.EMPLOYEE WHERE EMPLOYEE=0)"}, {6, "(SELECT EMPLOYEE FROM KWX2.EMPLOYEE"}, {13, "01001"}});
}

BENCHMARK(BM_LocationStepPaths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentificationWorker)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
