// The lookups that a site's history could make grow: the location step's paths of the terminal's
// greenhouse this week (SDQuery37) and the identification of one worker (SDQuery1), as the punch
// screen writes their lines, on the demo site and on a site with 100 times its workers, paths and
// punch history (built once, beside the benchmark terminal's demo folder).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTerminal.h"
#include "platform/db/Driver.h"
#include "platform/db/Query.h"

namespace {

constexpr int kTimes = 100;

// Every row of `table` again kTimes - 1 times, the columns in `shift` moved by copy number K.
void multiply(th::db::Connection& c, const std::string& table, const std::vector<std::pair<std::string, std::string>>& shift) {
  const th::db::ResultSet cols = c.run("SELECT * FROM " + table + " WHERE 1 = 0", {}, true);
  std::string names, values;
  for (const auto& col : cols.columns) {
    std::string v = col.name;
    for (const auto& [name, expr] : shift)
      if (name == col.name) v = expr;
    names += (names.empty() ? "" : ", ") + col.name;
    values += (values.empty() ? "" : ", ") + v;
  }
  c.run("INSERT INTO " + table + " (" + names + ") WITH RECURSIVE N(K) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL " +
            "SELECT K + 1 FROM N WHERE K < " + std::to_string(kTimes - 1) + ") SELECT " + values + " FROM " + table + ", N",
        {}, false);
}

struct Sites {
  std::string big;  // database name of the big site
  Sites() {
    BenchTerminal& t = benchTerminal();
    const std::string folder = t.root + "/big";
    std::filesystem::copy(t.dbFolder, folder);
    {
      auto c = th::db::openSqlite(folder, [] { return th::clock().now(); });
      c->begin();
      const std::pair<std::string, std::string> worker{"EMPLOYEE", "EMPLOYEE + K * 10000"};
      for (const char* table : {"KWX2.EMPLOYEE", "KWX2.EMPLOYEETEAM_V_CURRENT", "KWX2.EMPLOYEESHIFT_V_CURRENT",
                                "KWX2.EMPLOYEEPAY_V_CURRENT", "KWX2.EMPLOYEEPAY", "KWX2.SKILL", "KWX2.WORKDATA"})
        multiply(*c, table, {worker});
      // Earlier years of every path (this year and last year go back two years per copy).
      multiply(*c, "KWX2.PATHS", {{"FISCALYEAR", "FISCALYEAR - 2 * K"}});
      c->commit();
    }
    nlohmann::json j = th::SiteSettings::current()->json();
    j["databases"]["BIG"] = {{"driver", "sqlite"}, {"path", folder}};
    th::SiteSettings::install(j);
    big = "BIG";
  }
};

Sites& sites() {
  static Sites s;
  return s;
}

// The design's lines of a punch-screen query, with the lines the step writes.
void stepQuery(th::db::Query& q, int n, const std::vector<std::pair<size_t, std::string>>& written,
               const std::string& database) {
  q.setLines(benchTerminal().screen->query(n).lines());
  for (const auto& [line, text] : written) q.setLine(line, text);
  q.setDatabaseName(database);
}

void runStep(benchmark::State& state, int n, const std::vector<std::pair<size_t, std::string>>& written) {
  const std::string database = state.range(0) ? sites().big : "DEMO";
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
