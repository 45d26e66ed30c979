// The embedded database on the demo site: a punch-sized insert with 20 scalar subqueries and the
// 35-day attendance crosstab, both through the DB2 translation.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "db/demo/DemoSite.h"
#include "platform/db/Db.h"
#include "platform/sys/Settings.h"

namespace {

// Builds the demo database in a temporary folder named by the process id and installs site
// settings naming it "BENCH"; the database object then reads it under that name.
struct DemoDb {
  DemoDb() {
    dir = std::filesystem::temp_directory_path() / ("thdb-bench-" + std::to_string(::getpid()));
    demosite::createDemoDatabase(dir, th::clock().now());
    th::SiteSettings::install({{"databases", {{"BENCH", {{"driver", "sqlite"}, {"path", dir}}}}}});
    db.setDatabaseName("BENCH");
  }
  // Disconnects before the folder is removed, so no open connection still holds its files.
  ~DemoDb() {
    db.disconnect();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  th::db::Database db{"ClockDatabase"};
};

// Built on the first call from any benchmark and shared by all of them; its destructor at program
// exit removes the folder.
DemoDb& demo() {
  static DemoDb d;
  return d;
}

// Returns the insert as lines: the column list, then each value on a line of its own with ","
// lines between, then ")". The worker gets a leading zero, so 1031 becomes "01031".
std::vector<std::string> punchInsert(int worker) {
  const std::string E = "0" + std::to_string(worker), A = "0110", L = "131";
  // The period of category 'WKS' that covers today; F and W fall back to 0 when no such period
  // exists.
  const std::string wk = " FROM KWX2.PERIOD WHERE STARTDATE <= CURRENT DATE AND ENDDATE >= CURRENT DATE AND CATEGORY='WKS'),0)";
  const std::string F = "COALESCE((SELECT FISCALYEAR" + wk, W = "COALESCE((SELECT WEEKNO" + wk;
  // The smallest value of a column over path L in greenhouse 1 for this fiscal week, or 0 when the
  // path has no row.
  auto onPath = [&](const std::string& c) {
    return "COALESCE((SELECT MIN(" + c + ") FROM KWX2.PATHS WHERE GREENHOUSE=1 AND FISCALYEAR=" + F + " AND WEEKNO=" + W +
           " AND PATH=" + L + "),0)";
  };
  // The worker's premium row for activity A in effect today, or 0.0 when there is none.
  auto prem = [&](const std::string& c) {
    return "COALESCE((SELECT " + c + " FROM KWX2.PREMIUM WHERE EMPLOYEE=" + E + " AND ACTIVITY=" + A +
           " AND EFFECTIVEDATE <= CURRENT DATE AND EFFECTIVEENDDATE >= CURRENT DATE),0.0)";
  };
  // The values must keep the column order of the INSERT; with the loops below they come to 44, one
  // per column.
  std::vector<std::string> v = {E, "TIMESTAMP(CURRENT DATE, CURRENT TIME)", "CURRENT DATE", "TIMESTAMP(CURRENT DATE, CURRENT TIME)",
                                "CURRENT DATE", F, W, "'00:00:00'", "-1", "012",
                                "COALESCE((SELECT SKILL FROM KWX2.SKILL WHERE EMPLOYEE=" + E + " AND ACTIVITY=" + A + "),0)", A,
                                prem("PREMIUM"), prem("ACTIVITYRATE"), prem("PCTINCREASE"), "1", onPath("SUPERVISOR"),
                                onPath("VARIETY"), "13", onPath("SECTION"), onPath("BAY"), "0" + L, onPath("AREA")};
  // PLANTS_0 to PLANTS_6, each a look-up on the path.
  for (int k = 0; k <= 6; ++k) v.push_back(onPath("PLANTS_" + std::to_string(k)));
  // MINTIME, MAXTIME, MINUNITS and MAXUNITS.
  for (int k = 0; k < 4; ++k) v.push_back("0");
  v.push_back("COALESCE((SELECT SHIFT FROM KWX2.EMPLOYEESHIFT_V_CURRENT WHERE EMPLOYEE=" + E + "),0)");
  // COST: the pay from the worker's latest start date before today, cut to two decimals, so 12.349
  // gives INTEGER(1234.9) = 1234, then 12.34.
  v.push_back("COALESCE((SELECT INTEGER(PAYROLL*100)/100.0 FROM KWX2.EMPLOYEEPAY WHERE EMPLOYEE=" + E +
              " AND PAYROLLGROUP2 = 0 AND STARTDATE=(SELECT MAX(STARTDATE) FROM KWX2.EMPLOYEEPAY WHERE STARTDATE < CURRENT DATE AND EMPLOYEE=" +
              E + ")),0.0)");
  v.push_back("COALESCE((SELECT TEAM FROM KWX2.EMPLOYEETEAM_V_CURRENT WHERE EMPLOYEE=" + E + "),0)");
  for (const char* x : {"0", "'PICK-7'", "0", "01", "0101", "TIMESTAMP(CURRENT DATE, CURRENT TIME)", "'CLOCK'"}) v.push_back(x);
  std::vector<std::string> lines = {
      "INSERT INTO KWX2.WORKDATA (EMPLOYEE,STARTING,STARTDATE,ENDING,ENDDATE,FISCALYEAR,WEEKNO,DURATION_TIME,DURATION_SECS,"
      "UNITS,SKILL,ACTIVITY,PREMIUM,ACTIVITYRATE,PCTINCREASE,GREENHOUSE,SUPERVISOR,VARIETY,PHASE,SECTION,BAY,PATH,AREA,"
      "PLANTS_0,PLANTS_1,PLANTS_2,PLANTS_3,PLANTS_4,PLANTS_5,PLANTS_6,MINTIME,MAXTIME,MINUNITS,MAXUNITS,SHIFT,COST,TEAM,"
      "TIMETYPE,SKU,WEIGHT,PATHPORTION,STATION,MODIFIED,MODIFIER) VALUES("};
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) lines.push_back(",");
    lines.push_back(v[i]);
  }
  lines.push_back(")");
  return lines;
}

// The query is set once and run each iteration, so every iteration adds another WORKDATA row for
// worker 1031.
void BM_PunchInsert20Subqueries(benchmark::State& state) {
  demo();
  th::db::Query q("SDQuery5");
  q.setDatabaseName("BENCH");
  q.setLines(punchInsert(1031));
  for (auto _ : state) benchmark::DoNotOptimize(q.execute());
}
BENCHMARK(BM_PunchInsert20Subqueries)->Unit(benchmark::kMillisecond);

// The floor of a durable punch on this machine: a 44-column row inserted and committed (synchronous
// FULL) and one small file written and synced, as the journal's line is.
void BM_FloorDurablePunch(benchmark::State& state) {
  demo();
  th::db::Query q("SDQuery5");
  q.setDatabaseName("BENCH");
  std::vector<std::string> lines = punchInsert(1032);
  for (std::string& l : lines)
    if (l.find("SELECT") != std::string::npos) l = "0";  // values only: no look-ups
  q.setLines(lines);
  const std::string file = demo().dir + "/floor.jsonl";
  for (auto _ : state) {
    // Opened, appended to, synced and closed each iteration, so the file gains one line per
    // iteration.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    static const char line[] = "{\"worker\":1032,\"activity\":110,\"location\":131}\n";
    // The size minus one leaves out the array's terminating NUL.
    benchmark::DoNotOptimize(::write(fd, line, sizeof line - 1));
    ::fsync(fd);
    ::close(fd);
    benchmark::DoNotOptimize(q.execute());
  }
}
BENCHMARK(BM_FloorDurablePunch)->Unit(benchmark::kMillisecond);

void BM_Attendance35Days(benchmark::State& state) {
  demo();
  std::vector<std::string> lines = {"SELECT EMPLOYEE,"};
  // Day columns HOURS00 to HOURS35, 36 in all, matching the 35-day lower bound below; only the
  // last has no trailing comma.
  for (int d = 0; d <= 35; ++d) {
    char nn[8];
    std::snprintf(nn, sizeof nn, "%02d", d);
    lines.push_back(std::string("SUM(CASE WHEN STARTDATE=CURRENT DATE - ") + nn + " DAYS THEN HOURSWORKED ELSE 0 END) HOURS" + nn +
                    (d < 35 ? "," : ""));
  }
  // The inner query turns each worker's seconds into hours per day, for TIMETYPE 1 only.
  for (const char* l : {"FROM (SELECT EMPLOYEE, STARTDATE, SUM(DURATION_SECS/3600.0) HOURSWORKED", "FROM KWX2.WORKDATA",
                        "WHERE TIMETYPE=1 AND STARTDATE >= CURRENT DATE - 35 DAYS", "GROUP BY EMPLOYEE, STARTDATE) DAILY_HOURS",
                        "GROUP BY EMPLOYEE", "ORDER BY EMPLOYEE"})
    lines.push_back(l);
  th::db::Query q("SDQuery6");
  q.setDatabaseName("BENCH");
  q.setLines(lines);
  int rows = 0;
  for (auto _ : state) {
    // Closing and reopening runs the query again on each iteration; the counter keeps the row
    // count of the last run.
    q.close();
    q.open();
    rows = q.recordCount();
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_Attendance35Days)->Unit(benchmark::kMillisecond);

}  // namespace
