#pragma once
// The rows of a site with 100 times the demo's workers and their history, grown in place in an
// embedded database folder that holds the demo site: the benchmarks' big site (bench/BigSite.h) and
// the big site's start-up (bench/startup-run --big, through th-bigsite).
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Driver.h"
#include "platform/sys/Clock.h"

namespace bigsite {

constexpr int kTimes = 100;

// Every row of `table` again kTimes - 1 times, the columns in `shift` moved by copy number K.
inline void multiply(th::db::Connection& c, const std::string& table,
                     const std::vector<std::pair<std::string, std::string>>& shift) {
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

// Copy K of every worker is a worker of his own (number + K x 10000) in copy K of his team, and his
// punches are in copy K of their greenhouse and phase (number + K x 100) and of their terminal
// (number + K x 1000), each copy with its own rows of the team, greenhouse, phase and path tables.
// A site grows by crews and houses: a team board, a path's history or a daily summary of the demo's
// teams, paths and phases shows what it shows on the demo site, while a statement that reads the
// whole site reads 100 times the rows.
inline void grow(const std::string& folder) {
  auto c = th::db::openSqlite(folder, [] { return th::clock().now(); });
  c->begin();
  const std::pair<std::string, std::string> worker{"EMPLOYEE", "EMPLOYEE + K * 10000"}, team{"TEAM", "TEAM + K * 100"},
      greenhouse{"GREENHOUSE", "GREENHOUSE + K * 100"}, phase{"PHASE", "PHASE + K * 100"},
      station{"STATION", "STATION + K * 1000"};
  for (const char* table : {"KWX2.EMPLOYEE", "KWX2.EMPLOYEESHIFT_V_CURRENT", "KWX2.EMPLOYEEPAY_V_CURRENT",
                            "KWX2.EMPLOYEEPAY", "KWX2.SKILL", "KWX2.CERTIFICATIONS", "KWX2.EMPLOYEECHECKLISTS",
                            "KWX2.PREMIUM"})
    multiply(*c, table, {worker});
  multiply(*c, "KWX2.EMPLOYEETEAM_V_CURRENT", {worker, team});
  for (const char* table : {"KWX2.WORKDATA", "KWX2.WORKDATA_CURRENT"})
    multiply(*c, table, {worker, team, greenhouse, phase, station});
  multiply(*c, "KWX2.TEAM", {team});
  multiply(*c, "KWX2.GREENHOUSE", {greenhouse});
  multiply(*c, "KWX2.PHASE", {phase});
  multiply(*c, "KWX2.PATHS", {greenhouse, phase});
  c->commit();
}

}  // namespace bigsite
